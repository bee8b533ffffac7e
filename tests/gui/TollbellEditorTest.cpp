// Tollbell's editor and strips: the layout at each base size, which engine
// set the controls show, per-resonator mode, scaling and the stored scale,
// the tick that follows outside changes and the MIDI headers, the preset
// buttons' files and status, the captions' letters inside their rows, and the
// card's full-size view.

#include "hosted/tollbell/TollbellEditor.h"
#include "engine/ReadableColour.h"
#include "GuiTestSupport.h"
#include "PaintRecorder.h"

#include <thread>

using namespace brimvale::test;
using namespace brvl_tollbell;

namespace
{
using R = juce::Rectangle<int>;
using Editor = TollbellAudioProcessorEditor;

// A mistyped id throws here with the id in the message, so the calling test stops with a readable
// reason instead of dereferencing a null parameter. Ids carry their engine's prefix, as in
// "drk_mode".
juce::RangedAudioParameter& param (TollbellAudioProcessor& p, const juce::String& id)
{
    auto* found = p.getValueTreeState().getParameter (id);
    if (found == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());
    return *found;
}

// Takes the value in the parameter's own units, such as -12 for "gain", and converts it to the 0
// to 1 range that JUCE parameters store. Listeners are notified just as for a host change, which
// is what refreshes the raw values that get() reads.
void set (TollbellAudioProcessor& p, const juce::String& id, float plain)
{
    auto& r = param (p, id);
    r.setValueNotifyingHost (r.convertTo0to1 (plain));
}

// Returns the plain value, not the 0 to 1 one, so it compares directly with what set() was given.
// JUCE returns a null pointer for an unknown id and there is no check here, so pass only ids that
// exist.
float get (TollbellAudioProcessor& p, const juce::String& id)
{
    return p.getValueTreeState().getRawParameterValue (id)->load();
}

// The parameter a control is bound to is the one that moves with it; empty
// when none does.
juce::String boundId (TollbellAudioProcessor& p, juce::Component& control)
{
    // Finds the binding by experiment: record each parameter's normalised value, move the control,
    // then look for the value that changed. The control is not moved back, so callers must not
    // rely on its parameter keeping its value afterwards.
    std::vector<float> before;
    for (auto* x : p.getParameters())
        before.push_back (x->getValue());
    // The new value must differ from the old one or the binding would go unnoticed. A slider at
    // its minimum jumps to its maximum and one anywhere else drops to its minimum; a box takes the
    // next item, wrapping from the last to the first. Synchronous notification makes the parameter
    // change before the comparison below.
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        slider->setValue (slider->getValue() == slider->getMinimum() ? slider->getMaximum() : slider->getMinimum(),
                          juce::sendNotificationSync);
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
        button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        box->setSelectedItemIndex ((box->getSelectedItemIndex() + 1) % box->getNumItems(), juce::sendNotificationSync);
    // The index lines up with `before` because both loops walk the same parameter list. If one
    // control moved several parameters, the one first in that list would be reported.
    for (int i = 0; i < p.getParameters().size(); ++i)
        if (p.getParameters()[i]->getValue() != before[(size_t) i])
            return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i])->paramID;
    return {};
}

// Engines count from 0 but box ids count from 1, because JUCE keeps id 0 for "nothing selected";
// engine 2 is therefore id 3. The synchronous notification lets a test check the new layout on its
// next line, with no tick.
void chooseEngine (Editor& e, int engine) { e.engineBox.setSelectedId (engine + 1, juce::sendNotificationSync); }

// Bounds are relative to each component's parent, so a table for a strip's controls is in that
// strip's coordinates. The check does not abort, so one run reports each control that is out of
// place.
void expectBounds (const std::vector<std::pair<juce::Component*, R>>& table, const char* where)
{
    for (const auto& [component, expected] : table)
        EXPECT_EQ (component->getBounds(), expected) << where << ": " << expected.toString();
}

// The controls that are visible with the Crisp engine and hidden with the others. Tests loop over
// this list in both directions, so a control added to that set belongs here too.
std::vector<juce::Component*> crispControls (Editor& e)
{
    return { &e.smoothCaption, &e.smoothKnob,     &e.expDecayToggle,  &e.chorusCaption,
             &e.chorusKnob,    &e.lfoRateCaption, &e.lfoRateKnob,     &e.lfoDepthCaption,
             &e.lfoDepthKnob,  &e.centreToggle,   &e.oversampleToggle };
}

// One event on channel 1 at sample 0, so it takes effect from the start of whatever block it is
// passed to.
juce::MidiBuffer noteBuffer (int note, bool on)
{
    juce::MidiBuffer midi;
    midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, 0.8f) : juce::MidiMessage::noteOff (1, note), 0);
    return midi;
}

// Pushes one silent stereo block of 32 samples through the processor, the block size the tick test
// prepares it for. The MIDI buffer is taken by value because processBlock wants one it may modify,
// while callers pass temporaries or nothing.
void runBlock (TollbellAudioProcessor& p, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> audio (2, 32);
    audio.clear();
    p.processBlock (audio, midi);
}
} // namespace

//==============================================================================
TEST (TollbellEditor, OpensAtTheBaseSizeWithItsColumnsAndStripsInPlace)
{
    TollbellAudioProcessor p;
    Editor e (p);
    EXPECT_EQ (e.getWidth(), 1168);
    EXPECT_EQ (e.getHeight(), 412);
    EXPECT_EQ (e.getScale(), 1.0);
    EXPECT_EQ (e.getBoundEngine(), 0);
    for (auto* c : crispControls (e))
        EXPECT_FALSE (c->isVisible());

    // Rows follow a fixed rhythm: a 14 pixel caption, its control directly beneath, then a gap of
    // 8. The filter switch, for example, spans 24 to 48 and the next caption starts at 56. The
    // output column ends at 1058 + 100 = 1158, which leaves a margin of 10 in the width of 1168.
    expectBounds ({ { &e.filterCaption, { 10, 10, 100, 14 } },     { &e.filterSwitch, { 10, 24, 100, 24 } },
                    { &e.typeCaption, { 10, 56, 100, 14 } },       { &e.filterType, { 10, 70, 100, 24 } },
                    { &e.frequencyCaption, { 10, 102, 100, 14 } }, { &e.frequencyKnob, { 10, 116, 100, 90 } },
                    { &e.midiToggle, { 10, 214, 100, 24 } },       { &e.logo, { 20, 248, 80, 40 } },
                    { &e.engineCaption, { 10, 294, 100, 14 } },    { &e.engineBox, { 10, 308, 100, 24 } },
                    { &e.resModeCaption, { 118, 10, 100, 14 } },   { &e.resModeBox, { 118, 24, 100, 24 } },
                    { &e.shapeCaption, { 118, 56, 100, 14 } },     { &e.shapeBox, { 118, 70, 100, 24 } },
                    { &e.colourCaption, { 118, 102, 100, 14 } },   { &e.colourKnob, { 118, 116, 100, 90 } },
                    { &e.decayCaption, { 118, 214, 100, 14 } },    { &e.decayKnob, { 118, 228, 100, 90 } },
                    { &e.constToggle, { 118, 326, 100, 24 } },     { &e.statusLabel, { 118, 358, 100, 14 } },
                    { &e.saveButton, { 118, 372, 48, 24 } },       { &e.loadButton, { 170, 372, 48, 24 } },
                    { &e.widthCaption, { 1058, 10, 100, 14 } },    { &e.widthKnob, { 1058, 24, 100, 90 } },
                    { &e.gainCaption, { 1058, 122, 100, 14 } },    { &e.gainKnob, { 1058, 136, 100, 90 } },
                    { &e.mixCaption, { 1058, 234, 100, 14 } },     { &e.mixKnob, { 1058, 248, 100, 90 } },
                    { &e.wetOnlyToggle, { 1058, 346, 100, 24 } } },
                  "base size");
    for (int n = 1; n <= numResonators; ++n)
    {
        // Strips are 111 wide at a step of 117, so 6 pixels separate them: the first ends at 340
        // and the second starts at 346. The height of 386 leaves 13 pixels above and below in the
        // base height of 412.
        EXPECT_EQ (e.strip (n - 1).getBounds(), R (229 + 117 * (n - 1), 13, 111, 386)) << n;
        EXPECT_EQ (e.strip (n - 1).title.getText(), romanNumeral (n));
    }

    // Inside a strip: strip I tunes with its note knob under the note display,
    // the others with a pitch knob under "Pitch".
    for (int index : { 0, 1 })
    {
        auto& s = e.strip (index);
        // The two captions have different types, so one is cast to the common base to give the
        // conditional a single type. The same trick selects the opposite caption below, which must
        // be hidden because both occupy the same row.
        juce::Component& tuningCaption = index == 0 ? static_cast<juce::Component&> (s.noteDisplay) : s.pitchCaption;
        expectBounds ({ { &s.midiDisplay, { 4, 4, 103, 14 } },
                        { &s.title, { 4, 20, 35, 22 } },
                        { &s.onSwitch, { 41, 20, 50, 22 } },
                        { &tuningCaption, { 4, 46, 103, 14 } },
                        { &s.tuningKnob(), { 4, 60, 103, 90 } },
                        { &s.fineCaption, { 4, 154, 103, 14 } },
                        { &s.fineKnob, { 4, 168, 103, 90 } },
                        { &s.gainCaption, { 4, 262, 103, 14 } },
                        { &s.gainKnob, { 4, 276, 103, 90 } } },
                      index == 0 ? "strip I" : "strip II");
        EXPECT_TRUE (tuningCaption.isVisible());
        EXPECT_FALSE ((index == 0 ? static_cast<juce::Component&> (s.pitchCaption) : s.noteDisplay).isVisible());
        // The strip's own decay row belongs to per-resonator mode, which is off when the editor
        // opens.
        EXPECT_FALSE (s.decayKnob.isVisible());
    }
    auto& first = e.strip (0);
    EXPECT_TRUE (first.noteDisplay.showsPrefix());
    EXPECT_EQ (first.noteDisplay.getText(), "C3");
    // Note 60 reads as C4, so the C3 shown at opening is an octave below it, note 48. No tick runs
    // between the turn and the check.
    first.noteKnob.setValue (60.0, juce::sendNotificationSync);
    EXPECT_EQ (first.noteDisplay.getText(), "C4") << "turning the note knob shows its note at once";
    EXPECT_EQ (get (p, "res1_note"), 60.0f);
}

// Each caption's row is 14 pixels high right above its box or knob: its
// letters, descenders too, stay a pixel inside the row instead of hanging
// onto the control below ("Type" and "Shape Mode" over their boxes).
TEST (TollbellEditor, CaptionsKeepTheirLettersInsideTheirRows)
{
    TollbellAudioProcessor p;
    Editor e (p);
    for (auto* caption : std::initializer_list<juce::Label*> {
             &e.filterCaption, &e.typeCaption, &e.frequencyCaption, &e.engineCaption, &e.resModeCaption, &e.shapeCaption,
             &e.colourCaption, &e.decayCaption, &e.statusLabel, &e.widthCaption, &e.gainCaption, &e.mixCaption })
    {
        const auto letters = glyphAreas (paintMarks (*caption));
        // Without this, a caption that painted no letters would skip the loop and pass unchecked.
        ASSERT_FALSE (letters.empty()) << caption->getText();
        for (const auto& letter : letters)
        {
            EXPECT_GE (letter.getY(), 0.0f) << caption->getText();
            // The bottom pixel line of the row must stay empty: in a row 14 high, no letter may
            // reach below 13.
            EXPECT_LE (letter.getBottom(), (float) caption->getHeight() - 1.0f)
                << caption->getText() << ": " << letter.toString() << " in a row of " << caption->getHeight();
        }
    }
}

TEST (TollbellEditor, ControlsShowTheSetOfTheChosenEngine)
{
    TollbellAudioProcessor p;
    Editor e (p);
    struct Case
    {
        int engine;
        int width, height;
    };
    // Crisp comes first and again later, so its controls are bound, released and bound a second
    // time. Engine 3 straight after it checks that the editor shrinks back to 1168 by 412, and
    // engine 0 is probed only after the others have had the controls.
    for (auto c : { Case { 2, 1288, 456 }, Case { 3, 1168, 412 }, Case { 1, 1168, 412 }, Case { 2, 1288, 456 },
                    Case { 0, 1168, 412 } })
    {
        chooseEngine (e, c.engine);
        const auto pre = engineIdPrefix (c.engine);
        const bool crisp = c.engine == crispEngine;
        EXPECT_EQ (e.getBoundEngine(), c.engine);
        EXPECT_EQ (p.getEngine(), c.engine);
        EXPECT_EQ (e.getWidth(), c.width) << c.engine;
        EXPECT_EQ (e.getHeight(), c.height) << c.engine;
        for (auto* control : crispControls (e))
            EXPECT_EQ (control->isVisible(), crisp) << c.engine;

        // Strips are indexed from 0 while parameter ids count from 1, so strip (2) belongs to
        // "res3". Gain, mix, wet only and MIDI have no prefix because the engines share them. Some
        // of the controls are hidden at the time, such as a strip's const toggle, but setting a
        // value works on a hidden component all the same.
        const std::pair<juce::Component*, juce::String> bound[] = {
            { &e.filterSwitch, pre + "filter_enabled" },
            { &e.filterType, pre + "filter_type" },
            { &e.frequencyKnob, pre + "filter_freq" },
            { &e.shapeBox, pre + "mode" },
            { &e.colourKnob, pre + "color" },
            { &e.decayKnob, pre + "decay" },
            { &e.constToggle, pre + "const_mode" },
            { &e.widthKnob, pre + "width" },
            { &e.gainKnob, "gain" },
            { &e.mixKnob, "drywet" },
            { &e.wetOnlyToggle, "wet_only" },
            { &e.midiToggle, "midi_enabled" },
            { &e.strip (0).noteKnob, pre + "res1_note" },
            { &e.strip (2).pitchKnob, pre + "res3_pitch" },
            { &e.strip (3).fineKnob, pre + "res4_fine" },
            { &e.strip (6).gainKnob, pre + "res7_gain" },
            { &e.strip (4).onSwitch, pre + "res5_enabled" },
            { &e.strip (1).panKnob, pre + "res2_pan" },
            { &e.strip (5).constToggle, pre + "res6_const" },
            { &e.chorusKnob, crisp ? "crs_chorus" : "" },
            { &e.smoothKnob, crisp ? "crs_smooth" : "" },
            { &e.oversampleToggle, crisp ? "crs_oversample_2x" : "" },
            { &e.centreToggle, crisp ? "crs_center_mode" : "" },
        };
        // For the Crisp controls an empty id is expected with the other engines: moving them must
        // change no parameter, not merely be impossible on screen. A binding left over from Crisp
        // would show up here as a "crs_" id.
        for (const auto& [control, id] : bound)
            EXPECT_EQ (boundId (p, *control), id) << "engine " << c.engine << ", expected " << id;
    }

    // The Crisp layout: the smooth knob pushes the left column down, the
    // Crisp column sits right of the output column, the strips are wider.
    chooseEngine (e, crispEngine);
    // The smooth caption and knob with their gap take 14 + 90 + 8 = 112 pixels, so the MIDI toggle
    // moves from 214 to 326 and the engine box from 308 to 420. The output column shifts from 1058
    // to 1070, and the Crisp column follows at 1070 + 100 + 8 = 1178.
    expectBounds ({ { &e.smoothCaption, { 10, 214, 100, 14 } },
                    { &e.smoothKnob, { 10, 228, 100, 90 } },
                    { &e.midiToggle, { 10, 326, 100, 24 } },
                    { &e.logo, { 20, 360, 80, 40 } },
                    { &e.engineCaption, { 10, 406, 100, 14 } },
                    { &e.engineBox, { 10, 420, 100, 24 } },
                    { &e.chorusCaption, { 1178, 10, 100, 14 } },
                    { &e.chorusKnob, { 1178, 24, 100, 90 } },
                    { &e.lfoRateCaption, { 1178, 122, 100, 14 } },
                    { &e.lfoRateKnob, { 1178, 136, 100, 90 } },
                    { &e.lfoDepthCaption, { 1178, 234, 100, 14 } },
                    { &e.lfoDepthKnob, { 1178, 248, 100, 90 } },
                    { &e.centreToggle, { 1178, 346, 100, 24 } },
                    { &e.oversampleToggle, { 1178, 378, 100, 24 } },
                    { &e.widthKnob, { 1070, 24, 100, 90 } },
                    { &e.wetOnlyToggle, { 1070, 346, 100, 24 } },
                    { &e.expDecayToggle, { 1070, 378, 100, 24 } } },
                  "Crisp");
    // Width and step both grow by 2, so the gap stays 6. The height follows the base size: 456
    // less 13 above and below is 430.
    for (int n = 1; n <= numResonators; ++n)
        EXPECT_EQ (e.strip (n - 1).getBounds(), R (229 + 119 * (n - 1), 13, 113, 430)) << n;
}

TEST (TollbellEditor, PerResonatorModeAddsTheStripRowsAndGreysTheBankWideOnes)
{
    TollbellAudioProcessor p;
    Editor e (p);
    const std::vector<juce::Component*> bankWide { &e.decayKnob, &e.decayCaption, &e.constToggle, &e.colourKnob,
                                                   &e.colourCaption };
    struct Case
    {
        int engine;
        bool individual;
        int width, height, stripHeight;
    };
    // Switching the mode on adds 284 pixels to both the editor and its strips, whichever the
    // engine: 412 becomes 696 and 456 becomes 740. Each engine keeps its own mode parameter, so
    // each case is also switched off again before the next engine is chosen.
    for (auto c : { Case { 0, true, 1168, 696, 670 }, Case { 0, false, 1168, 412, 386 },
                    Case { 2, true, 1288, 740, 714 }, Case { 2, false, 1288, 456, 430 } })
    {
        chooseEngine (e, c.engine);
        e.resModeBox.setSelectedId (c.individual ? 2 : 1, juce::sendNotificationSync);
        EXPECT_EQ (get (p, engineIdPrefix (c.engine) + "per_res_mode"), c.individual ? 1.0f : 0.0f);
        EXPECT_EQ (e.isPerResonatorMode(), c.individual);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (e.strip (3).getHeight(), c.stripHeight);
        EXPECT_EQ (e.widthKnob.getY(), 24) << "nothing outside the strips moves";
        for (auto* control : bankWide)
        {
            EXPECT_EQ (control->isEnabled(), ! c.individual);
            // In 8 bits 0.38 is stored as 96 or 97 out of 255, about 0.376 or 0.380, so the
            // tolerance accepts either rounding.
            EXPECT_NEAR (control->getAlpha(), c.individual ? 0.38f : 1.0f, 0.005f); // alpha is kept in 8 bits
        }
        auto& s = e.strip (3);
        for (auto* row : std::initializer_list<juce::Component*> { &s.decayKnob, &s.constToggle, &s.colourKnob,
                                                                   &s.panKnob, &s.panCaption })
            EXPECT_EQ (row->isVisible(), c.individual);
    }
    // The loop ended on Crisp with the mode off, so this shows the rows on a strip 113 wide, whose
    // controls are 105 wide. The rows start at 368, two pixels below the gain knob's end at 366,
    // and finish at 650.
    e.resModeBox.setSelectedId (2, juce::sendNotificationSync);
    auto& s = e.strip (1);
    expectBounds ({ { &s.decayCaption, { 4, 368, 105, 14 } },
                    { &s.decayKnob, { 4, 382, 105, 70 } },
                    { &s.constToggle, { 4, 454, 105, 24 } },
                    { &s.colourCaption, { 4, 480, 105, 14 } },
                    { &s.colourKnob, { 4, 494, 105, 70 } },
                    { &s.panCaption, { 4, 566, 105, 14 } },
                    { &s.panKnob, { 4, 580, 105, 70 } } },
                  "per-resonator rows at Crisp width");
}

TEST (TollbellEditor, ScalesFromItsWidthAndOpensAtTheStoredScale)
{
    TollbellAudioProcessor p;
    {
        Editor e (p);
        struct Case
        {
            int width, height;
            double scale;
        };
        // Scale is the width divided by the base width of 1168, held between 0.5 and 2. So 876
        // gives 0.75, while 400 would give about 0.34 and is raised to 0.5, and 4000 would give
        // about 3.4 and is lowered to 2. Plain setSize does not pass through the constrainer, so
        // the out-of-range widths do reach the editor.
        for (auto c : { Case { 584, 206, 0.5 }, Case { 2336, 824, 2.0 }, Case { 876, 309, 0.75 },
                        Case { 400, 141, 0.5 }, Case { 4000, 1411, 2.0 } })
        {
            e.setSize (c.width, c.height);
            EXPECT_DOUBLE_EQ (e.getScale(), c.scale) << c.width;
            EXPECT_DOUBLE_EQ ((double) p.getValueTreeState().state["ui_scale"], c.scale) << c.width;
            EXPECT_EQ (e.getContent().getBounds(), R (0, 0, 1168, 412)) << "the content keeps the base size";
        }
        // The corner and the host go through the constrainer, which refuses
        // anything below half the base size.
        e.setBoundsConstrained ({ 0, 0, 500, 176 });
        EXPECT_EQ (e.getWidth(), 584);
        e.setBoundsConstrained ({ 0, 0, 876, 309 });
        EXPECT_EQ (e.getWidth(), 876);
        EXPECT_DOUBLE_EQ (e.getScale(), 0.75);

        // A base change keeps the scale.
        chooseEngine (e, crispEngine);
        // Crisp's base of 1288 by 456 at the kept scale of 0.75 gives 966 by 342.
        EXPECT_EQ (e.getWidth(), 966);
        EXPECT_EQ (e.getHeight(), 342);
    }
    Editor again (p);
    EXPECT_EQ (again.getWidth(), 966) << "a new editor opens at the scale the last one left";

    struct Stored
    {
        juce::var value;
        int width;
        double scale;
    };
    // The processor is still on Crisp, so the widths are multiples of 1288. Finite values out of
    // range go to the nearest limit, while a value that is absent or not finite falls back to 1. A
    // NaN needs its own test in the editor, since it compares false with both limits and would
    // pass through an ordinary clamp.
    for (const auto& c : { Stored { 3.0, 2576, 2.0 }, Stored { "nan", 1288, 1.0 }, Stored { "inf", 1288, 1.0 },
                           Stored { 0.1, 644, 0.5 }, Stored { juce::var(), 1288, 1.0 } })
    {
        // A ValueTree is a handle to shared data, so this copy still edits the processor's live
        // state, which the next editor reads when it opens.
        auto state = p.getValueTreeState().state;
        if (c.value.isVoid())
            state.removeProperty ("ui_scale", nullptr);
        else
            state.setProperty ("ui_scale", c.value, nullptr);
        Editor e (p);
        EXPECT_EQ (e.getWidth(), c.width) << c.value.toString();
        EXPECT_DOUBLE_EQ (e.getScale(), c.scale) << c.value.toString();
    }

    // Through a saved state the text "nan" comes back as a string property.
    p.getValueTreeState().state.setProperty ("ui_scale", "nan", nullptr);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    TollbellAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    Editor fromState (q);
    // The width shows two things at once: the engine came through the saved state, since the base
    // is 1288 and not 1168, and the unusable scale fell back to 1.
    EXPECT_EQ (fromState.getWidth(), 1288);
}

TEST (TollbellEditor, TickFollowsOutsideChangesAndTheMidiHeaders)
{
    TollbellAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    Editor e (p);

    // A host automating from its own thread: the change is only in the raw
    // values until the next tick.
    std::thread host ([&] {
        set (p, "engine", 3.0f);
        set (p, "drk_per_res_mode", 1.0f);
        set (p, "drk_mode", 1.0f);
    });
    host.join();
    // The thread has been joined, so the parameters already hold their new values. The editor must
    // still show engine 0, because it takes up a change from another thread on its tick. Tests
    // call tick() themselves, so no real time has to pass.
    EXPECT_EQ (e.getBoundEngine(), 0);
    e.tick();
    EXPECT_EQ (e.getBoundEngine(), 3);
    EXPECT_TRUE (e.isPerResonatorMode());
    EXPECT_EQ (e.getHeight(), 696);
    // Value 1 of the mode parameter is item id 2, again because box ids start at 1.
    EXPECT_EQ (e.shapeBox.getSelectedId(), 2);
    EXPECT_EQ (boundId (p, e.frequencyKnob), "drk_filter_freq");
    drainMessages();

    // MIDI tunes resonator III alone: its header names the note and its pitch
    // controls are out of play until MIDI input goes off.
    set (p, "drk_res1_enabled", 0.0f);
    set (p, "drk_res3_enabled", 1.0f);
    runBlock (p, noteBuffer (64, true));
    e.tick();
    auto& third = e.strip (2);
    EXPECT_EQ (third.midiDisplay.getNote(), 64);
    EXPECT_EQ (e.strip (1).midiDisplay.getNote(), -1);
    for (auto* c : std::initializer_list<juce::Component*> { &third.pitchKnob, &third.pitchCaption })
    {
        EXPECT_FALSE (c->isEnabled());
        EXPECT_NEAR (c->getAlpha(), 0.38f, 0.005f);
    }
    runBlock (p, noteBuffer (64, false));
    e.tick();
    EXPECT_EQ (third.midiDisplay.getNote(), 64) << "a note-off leaves the resonator its note";
    set (p, "midi_enabled", 0.0f);
    // The switch alone is not enough for the checks below: a block has to run with MIDI off and a
    // tick has to follow before the header clears and the pitch controls come back.
    runBlock (p);
    e.tick();
    EXPECT_EQ (third.midiDisplay.getNote(), -1);
    EXPECT_TRUE (third.pitchKnob.isEnabled());
    EXPECT_FLOAT_EQ (third.pitchCaption.getAlpha(), 1.0f);
}

TEST (TollbellEditor, PresetButtonsWriteTheXmlFileAndShowTheirStatusForThirtyTicks)
{
    TemporaryFolder temp;
    TollbellAudioProcessor p;
    // Held by pointer so that the editor can be destroyed halfway through the test, while its
    // processor lives on.
    auto e = std::make_unique<Editor> (p);
    const auto bell = temp.folder.getChildFile ("Bell.xml");
    // Stands in for the question about replacing a file. Being asked at all is a failure here, as
    // the folder is still empty.
    auto never = [] (const juce::File&, std::function<void (bool)>) { FAIL() << "nothing to replace"; };

    e->completeSave (temp.folder.getChildFile ("Bell.txt"), never);
    EXPECT_TRUE (bell.existsAsFile());
    EXPECT_FALSE (temp.folder.getChildFile ("Bell.txt").exists());
    EXPECT_EQ (e->getStatusText(), "Saved");
    // Starts at 1 and so runs one tick fewer than statusTicks, 29 of 30, leaving the last one to
    // be made and checked separately.
    for (int t = 1; t < Editor::statusTicks; ++t)
        e->tick();
    EXPECT_EQ (e->getStatusText(), "Saved") << "after 29 ticks";
    e->tick();
    EXPECT_EQ (e->getStatusText(), "Preset") << "after 30 ticks";

    // Bell.txt names Bell.xml, which exists now: asked first; "no" keeps it.
    const auto first = bell.loadFileAsString();
    // The changed gain makes a new save differ from the old one. Otherwise the file's text could
    // not tell a kept file from a replaced one.
    set (p, "gain", -12.0f);
    std::function<void (bool)> pending;
    juce::File askedAbout;
    // Keeps the answer instead of giving it, as a dialog does that is still open when completeSave
    // returns. The test can then reply when it likes, even after the editor is gone.
    auto holdAnswer = [&] (const juce::File& existing, std::function<void (bool)> answer) {
        askedAbout = existing;
        pending = std::move (answer);
    };
    e->completeSave (temp.folder.getChildFile ("Bell.txt"), holdAnswer);
    // Calling an empty std::function throws, so the test stops here if no question was asked.
    ASSERT_TRUE (pending != nullptr);
    EXPECT_EQ (askedAbout, bell);
    pending (false);
    EXPECT_EQ (bell.loadFileAsString(), first);
    EXPECT_EQ (e->getStatusText(), "Preset");
    e->completeSave (temp.folder.getChildFile ("Bell.txt"), holdAnswer);
    pending (true);
    EXPECT_NE (bell.loadFileAsString(), first);
    EXPECT_EQ (e->getStatusText(), "Saved");

    // A second status restarts the countdown.
    for (int t = 0; t < 10; ++t)
        e->tick();
    // Ten ticks of "Saved" have passed, so 20 were left. The failure message must nevertheless
    // last through 29 more and go on the 30th, which it could not if it inherited the old
    // countdown.
    e->completeLoad (temp.folder.getChildFile ("missing.xml"));
    EXPECT_EQ (e->getStatusText(), "Load failed");
    for (int t = 1; t < Editor::statusTicks; ++t)
        e->tick();
    EXPECT_EQ (e->getStatusText(), "Load failed");
    e->tick();
    EXPECT_EQ (e->getStatusText(), "Preset");

    // A preset of another engine shows its controls at once, with no tick.
    TollbellAudioProcessor crispSource;
    // The preset is written by a second processor, so the engine change can reach the first one
    // only through the file.
    set (crispSource, "engine", 2.0f);
    const auto crispFile = temp.folder.getChildFile ("Crisp.xml");
    ASSERT_TRUE (crispSource.savePresetFile (crispFile));
    e->completeLoad (crispFile);
    EXPECT_EQ (e->getStatusText(), "Loaded");
    EXPECT_EQ (e->getBoundEngine(), 2);
    EXPECT_EQ (e->getWidth(), 1288);
    EXPECT_TRUE (e->chorusKnob.isVisible());

    // An answer that comes after the editor closed writes nothing.
    const auto before = bell.loadFileAsString();
    set (p, "gain", 6.0f);
    e->completeSave (temp.folder.getChildFile ("Bell.txt"), holdAnswer);
    // The question is still open when the editor is destroyed, so the stored answer outlives it.
    // Calling it must neither use the dead editor nor write the file; the gain changed above would
    // make a write visible.
    e.reset();
    pending (true);
    EXPECT_EQ (bell.loadFileAsString(), before);
}

// A file dialog handed a folder that does not exist opens on its parent with
// the folder's name as the file chosen, so Save would write a preset named
// after the folder into a folder that may not exist either. The preset
// dialogs start in the documents folder while the preset folder is missing.
TEST (TollbellEditor, PresetDialogsStartInAFolderThatExists)
{
    TemporaryFolder temp;
    const auto missing = temp.folder.getChildFile ("BrimVale").getChildFile ("Tollbell Presets");
    // Shows the JUCE behaviour itself: given a folder that does not exist, the browser takes its
    // parent as root and the folder's name as the chosen file. The parent does not exist here
    // either.
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                        missing, nullptr, nullptr);
    EXPECT_EQ (browser.getRoot(), missing.getParentDirectory());
    EXPECT_EQ (browser.getSelectedFile (0), missing);

    const auto presets = TollbellAudioProcessor::getPresetFolder();
    // The real preset folder may or may not exist on the machine running the test, so the expected
    // folder is worked out instead of fixed.
    const auto expected = presets.isDirectory() ? presets : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (Editor::dialogFolder(), expected);
    // On a machine with no documents folder either, there is no existing folder to fall back to,
    // and the check lets that pass.
    EXPECT_TRUE (Editor::dialogFolder().isDirectory() || ! expected.isDirectory());
}

TEST (TollbellEditor, OpensInTheCardsFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    expectFullSizeViewShows ("plugin.tollbell");

    // It paints its own panel: the gradient's top colour and a strip's face.
    TollbellAudioProcessor p;
    Editor e (p);
    const auto image = e.createComponentSnapshot (e.getLocalBounds());
    // At x 4 and y 1 the pixel lies outside the columns, which start at 10, so it shows the bare
    // panel near the top of its gradient.
    EXPECT_EQ (image.getPixelAt (4, 1).getARGB(), 0xffe0e8f0u);
    const auto strip = e.strip (0).getBounds();
    // Two pixels in and ten up from the bottom is clear of the controls: they start 4 pixels in,
    // and the last knob ends at 366 in a strip 386 high.
    EXPECT_EQ (image.getPixelAt (strip.getX() + 2, strip.getBottom() - 10).getARGB(), 0xffc8d0d8u);
}

namespace
{
// Pixels of `image` whose colour is within `tolerance` of `colour` in each
// channel (alpha included).
int countNear (const juce::Image& image, juce::Colour colour, int tolerance = 12)
{
    // The channels are promoted to int before subtracting, so a negative difference is handled by
    // abs and does not wrap. A tolerance of 0 counts exact matches only; the larger ones used for
    // text take in part of its smoothed edges.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getAlpha() - colour.getAlpha()) <= tolerance
                && std::abs (c.getRed() - colour.getRed()) <= tolerance
                && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (c.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

juce::Image drawn (juce::Component& c, int w, int h)
{
    c.setBounds (0, 0, w, h);
    // The last argument clears the image to transparent. The checks below depend on it: a pixel
    // with alpha 0 is one the component did not paint.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

// The editor's colours reach every control, the strips' too; the headers,
// the note display and the logo draw what and where they should.
TEST (TollbellEditor, ColoursAndTheSmallWidgetsDrawing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    TollbellAudioProcessor p;
    Editor e (p);
    struct Colour
    {
        int id;
        juce::uint32 argb;
    };
    // The dot, the tick and the empty box lie on the pale panels, where the
    // cyan and the grey do not read at 3:1: they keep their hue, darkened
    // so that they do; so does the lists' white arrow on the yellow box.
    const juce::Colour panel (0xffc8d0d8), yellow (0xffffff00);
    const std::tuple<int, juce::uint32, juce::Colour> darkened[] = {
        { juce::Slider::thumbColourId, 0xff00d4ff, panel },
        { juce::ToggleButton::tickColourId, 0xff00d4ff, panel },
        { juce::ToggleButton::tickDisabledColourId, 0xff808080, panel },
        { juce::ComboBox::arrowColourId, 0xffffffff, yellow },
    };
    for (const auto& [id, part, ground] : darkened)
    {
        const auto shown = e.getLookAndFeel().findColour (id);
        // JUCE draws the list arrow at 0.9 opacity, so its contrast is measured after blending it
        // over the yellow box. The other colours are compared as they are.
        const auto drawn = ground.overlaidWith (id == juce::ComboBox::arrowColourId ? shown.withAlpha (0.9f) : shown);
        EXPECT_GE (brimvale::contrastRatio (drawn, ground), 3.0f) << std::hex << id;
        // JUCE reports hue 0 for white and greys, so for those entries this asks for a colour that
        // is still grey, or at most close to red in hue.
        EXPECT_NEAR (shown.getHue(), juce::Colour (part).getHue(), 0.02f) << std::hex << id;
        EXPECT_LT (shown.getLightness(), juce::Colour (part).getLightness()) << std::hex << id;
    }
    const Colour colours[] = {
        { juce::Slider::rotarySliderFillColourId, 0xff00d4ff },
        { juce::Slider::rotarySliderOutlineColourId, 0xff505860 },
        { juce::Slider::textBoxTextColourId, 0xff000000 },
        { juce::Slider::textBoxOutlineColourId, 0xff808080 },
        { juce::ToggleButton::textColourId, 0xff000000 },
        { juce::Label::textColourId, 0xff000000 },
        { juce::ComboBox::backgroundColourId, 0xffffff00 },
        { juce::ComboBox::outlineColourId, 0xff505860 },
        { juce::ComboBox::textColourId, 0xff000000 },
    };
    for (const auto& c : colours)
    {
        EXPECT_EQ (e.getLookAndFeel().findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
        // Inherited, never set by the controls themselves.
        juce::Component* control = &e.strip (3).fineKnob;
        if (c.id >= juce::ToggleButton::tickColourId && c.id <= juce::ToggleButton::tickDisabledColourId)
            control = &e.strip (3).onSwitch;
        else if (c.id >= juce::ComboBox::backgroundColourId && c.id <= juce::ComboBox::textColourId)
            control = &e.shapeBox;
        else if (c.id == juce::Label::textColourId)
            control = &e.decayCaption;
        // A component without a colour of its own asks the look-and-feel it inherits through its
        // parents. This equality therefore holds only while nothing between the control and the
        // editor installs another one.
        EXPECT_EQ (control->findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
    }

    // A strip's MIDI header: nothing without a note, else the faint teal
    // plate inset by one pixel with "MIDI E4" in deep teal.
    MidiNoteDisplay header;
    auto none = drawn (header, 103, 14);
    EXPECT_EQ (countNear (none, juce::Colour (0x00000000u), 0), 103 * 14);
    header.setNote (64);
    const auto plate = drawn (header, 103, 14);
    EXPECT_EQ (plate.getPixelAt (0, 7).getAlpha(), 0) << "inset by one";
    const auto face = plate.getPixelAt (3, 7);
    EXPECT_NEAR (face.getAlpha(), 0x2e, 2);
    // JUCE stores the colour multiplied by alpha, which loses precision when alpha is low. With
    // alpha 46, green 170 is stored as 30 or 31 and reads back as about 166 or 172, hence the wide
    // tolerance. Red stays exactly 0, as zero survives the multiplication.
    EXPECT_NEAR (face.getGreen(), 0xaa, 8);
    EXPECT_NEAR (face.getBlue(), 0xaa, 8);
    EXPECT_EQ (face.getRed(), 0);
    EXPECT_GT (countNear (plate, juce::Colour (0xff007e8au), 40), 5) << "the text";

    // Strip 1's note display: "Note: " in black from x 30, the name in teal.
    ValueDisplay note;
    note.setShowsPrefix (true);
    note.setText ("C3");
    const auto shown = drawn (note, 103, 14);
    // Starts one past the last column, so if nothing is drawn it stays at 103 and the upper check
    // fails. The range of 30 to 33 allows for the blank space a font leaves before its first
    // letter.
    int leftmostInk = 103;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 103; ++x)
            if (shown.getPixelAt (x, y).getAlpha() > 0)
                leftmostInk = std::min (leftmostInk, x);
    EXPECT_GE (leftmostInk, 30);
    EXPECT_LT (leftmostInk, 34);
    EXPECT_GT (countNear (shown, juce::Colour (0xff000000u), 40), 5) << "Note: ";
    EXPECT_GT (countNear (shown, juce::Colour (0xff007a7au), 40), 5) << "the name, a cyan that reads on the panel";
    note.setShowsPrefix (false);
    EXPECT_GT (countNear (drawn (note, 103, 14), juce::Colour (0xff00d4ffu), 40), 5) << "plain: cyan";

    // The logo: grey letters (white does not read on the panel) on no
    // background of its own.
    BrandingPanel logo;
    const auto mark = drawn (logo, 80, 40);
    EXPECT_GT (countNear (mark, juce::Colour (0xff707070u), 40), 20);
    // The letters do not reach the two right-hand corners, so a background fill would show there
    // as a non-zero alpha.
    EXPECT_EQ (mark.getPixelAt (79, 39).getAlpha(), 0);
    EXPECT_EQ (mark.getPixelAt (79, 0).getAlpha(), 0);
}
