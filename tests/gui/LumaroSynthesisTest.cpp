// Lumaro's synthesis page: the oscillator panels (types, arrows, routing
// and the controls they write), the routing kept consistent between the
// oscillators and the filters' input toggles, loops of oscillators
// modulating each other, the filter panel's model and style, the wave
// display's frame, 3D depth and spectrum and its two channels' lines, and
// the unison pictures.

#include "GuiTestSupport.h"
#include "LumaroTestHost.h"
#include "TestSupport.h"
#include "hosted/lumaro/interface/Paths.h"
#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/engine/Sample.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/HeaderSection.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/sections/AdvancedPage.h"
#include "hosted/lumaro/interface/sections/Pages.h"
#include "hosted/lumaro/interface/effects/FilterResponse.h"
#include "hosted/lumaro/interface/sections/FilterSection.h"
#include "hosted/lumaro/interface/sections/SaveSection.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/modulation/ModulationManager.h"
#include "hosted/lumaro/interface/widgets/ModulationAmountKnob.h"
#include "hosted/lumaro/interface/sections/SynthesisInterface.h"
#include "hosted/lumaro/interface/sections/TuningSelector.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"
#include "hosted/lumaro/wavetable/FileSource.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/lumaro/wavetable/WavetableWav.h"

#include <atomic>
#include <unistd.h>
#include <limits>
#include <thread>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstring>

#include <set>

using namespace brvl_lumaro;
using brimvale::test::drainMessages;
using brimvale::test::waitUntil;

namespace
{
// The most memory the process has held at once so far, in bytes.
long long peakResidentBytes()
{
    // ru_maxrss is a high-water mark that does not fall when memory is given back, so the
    // difference of two readings shows only growth beyond the earlier peak; a buffer that fits
    // under an old peak counts as zero. Linux reports it in kilobytes, hence the factor 1024.
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (long long) usage.ru_maxrss * 1024;
}

// A synth with its editor laid out, shared by most tests below. A test acts on the panels through
// page(), osc() and filter(), and reads the effect back from the engine's side through control(),
// so a gesture that moves a widget without reaching the synth is noticed. Indices count from 0:
// osc (0) is the oscillator whose controls begin with "osc_1".
struct SynthesisRig
{
    SynthesisRig()
    {
        // The synth is prepared before its editor exists, as the panels read the engine while they
        // are built. 32 samples is also the block size that runEngine() and the tests calling
        // processBlock() pass, so no block is larger than the prepared size.
        plugin.prepareToPlay (48000.0, 32);
        // createEditorIfNeeded() hands the editor to its caller, so the unique_ptr becomes the
        // owner. The bounds have to be set by hand afterwards, since the tests compare positions
        // and pictures that depend on a layout.
        editor.reset (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
        editor->setSize (1400, 900);
    }
    ~SynthesisRig()
    {
        // Member order alone would destroy the editor before the plugin. The explicit reset adds a
        // point in between, where the editor is gone and the synth still lives, so that messages
        // the editor left in the queue are delivered while what they refer to can still be
        // reached.
        editor.reset();
        drainMessages();
    }

    SynthesisInterface& page() { return *editor->getFullInterface()->getSynthesisInterface(); }
    OscillatorSection& osc (int i) { return *page().getOscillatorSection (i); }
    FilterSection& filter (int i) { return *page().getFilterSection (i); }
    // Reads the first lane of the value the synth holds, not the number a widget shows. Tests of
    // stereo modulation look at the two lanes through the wave display instead, as this helper
    // drops the second one.
    float control (const std::string& name) { return plugin.getControls().at (name)->getValue()[0]; }
    void click (juce::Button* button)
    {
        // A failed ASSERT returns from click() only, not from the calling test: a null button is
        // reported and the test goes on without the click, so the expectations after it may fail
        // as well.
        ASSERT_NE (button, nullptr);
        // triggerClick() only posts the click as a message. Without draining the queue the caller
        // would look at the state from before the click.
        button->triggerClick();
        drainMessages();
    }
    void toggle (juce::Button* button)
    {
        // sendNotificationSync runs the listeners before setToggleState() returns, so unlike
        // click() no message has to be drained before the result is read.
        button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
    }

    // The plugin is declared before the editor because members are destroyed in reverse order: the
    // panels hold pointers into the engine and must not outlive it.
    SynthPlugin plugin;
    std::unique_ptr<SynthEditor> editor;
};
} // namespace

// Destinations are numbered 0 filter 1, 1 filter 2, 2 both filters, 3 effects and 4 direct out.
// The toggles in the two filter panels and the selector in the oscillator panel are views of that
// one number, so each step checks the number, its text, the stored control and both toggles
// together.
TEST (LumaroSynthesis, FilterTogglesRouteTheOscillatorAndLightEveryToggleOfIt)
{
    SynthesisRig rig;
    OscillatorSection& osc1 = rig.osc (0);
    osc1.setDestination (0);
    // The second oscillator's toggle is noted rather than assumed, so that the check after the
    // press compares with whatever state the synth starts in.
    const bool osc2InFilter2 = rig.filter (1).getInputButton (1)->getToggleState();
    ASSERT_TRUE (rig.filter (0).getInputButton (0)->getToggleState());

    // OSC1 pressed in filter 2 while it feeds filter 1: both filters.
    rig.toggle (rig.filter (1).getInputButton (0));
    EXPECT_EQ (osc1.getDestination(), 2);
    EXPECT_EQ (osc1.getDestinationText(), "FILTER 1+2");
    EXPECT_EQ (rig.control ("osc_1_destination"), 2.0f);
    EXPECT_TRUE (rig.filter (0).getInputButton (0)->getToggleState());
    EXPECT_TRUE (rig.filter (1).getInputButton (0)->getToggleState());
    EXPECT_EQ (rig.filter (1).getInputButton (1)->getToggleState(), osc2InFilter2) << "other oscillators' toggles stay";

    // Off in filter 1 leaves filter 2; off there too sends it to the effects.
    rig.toggle (rig.filter (0).getInputButton (0));
    EXPECT_EQ (osc1.getDestinationText(), "FILTER 2");
    // With destination 1 the source feeds filter 2 alone, so releasing that toggle leaves no
    // filter at all. The rule then picks 3, the effects, and not 4, which would take the sound
    // past them.
    rig.toggle (rig.filter (1).getInputButton (0));
    EXPECT_EQ (osc1.getDestinationText(), "EFFECTS");
    EXPECT_EQ (rig.control ("osc_1_destination"), 3.0f);
    EXPECT_FALSE (rig.filter (0).getInputButton (0)->getToggleState());
    EXPECT_FALSE (rig.filter (1).getInputButton (0)->getToggleState());

    // The whole rule, both filters, both directions, every destination.
    struct Case
    {
        int filter;
        bool on;
        int from, to;
    };
    // Read each row as filter, pressed or released, destination before, destination after. { 0,
    // true, 1, 2 } presses filter 1 while the source feeds filter 2, which gives both. { 0, false,
    // 0, 3 } releases the only filter fed, which gives the effects. { 0, false, 1, 1 } releases a
    // filter that is not fed and changes nothing. { 0, true, 4, 0 } brings a direct source back
    // into filter 1.
    const Case cases[] = {
        { 0, true, 1, 2 },  { 0, true, 0, 0 },  { 0, true, 3, 0 },  { 0, true, 4, 0 },  { 0, false, 2, 1 },
        { 0, false, 0, 3 }, { 0, false, 1, 1 }, { 0, false, 4, 4 }, { 1, true, 0, 2 },  { 1, true, 2, 1 },
        { 1, true, 4, 1 },  { 1, false, 2, 0 }, { 1, false, 1, 3 }, { 1, false, 0, 0 }, { 1, false, 3, 3 },
    };
    for (const Case& c : cases)
    {
        // The rule is checked twice, first as the plain function and then through a panel. The
        // panel has to be put to the row's starting destination first, since the row before left
        // it elsewhere.
        EXPECT_EQ (SynthesisInterface::routeForToggle (c.filter, c.on, c.from), c.to)
            << c.filter << " " << c.on << " " << c.from;
        osc1.setDestination (c.from);
        osc1.toggleFilterInput (c.filter, c.on);
        EXPECT_EQ (osc1.getDestination(), c.to);
    }

    // Choosing one filter-into-filter route switches the other one off.
    rig.click (rig.filter (0).getFilterFeedButton());
    // Each feed button writes its own control, so the exclusion shows as a write to the other
    // filter's control: after the second click filter 2 holds 1 and filter 1 has fallen back to 0.
    // Both at 1 would make each filter the input of the other.
    EXPECT_EQ (rig.control ("filter_1_filter_input"), 1.0f);
    rig.click (rig.filter (1).getFilterFeedButton());
    EXPECT_EQ (rig.control ("filter_2_filter_input"), 1.0f);
    EXPECT_EQ (rig.control ("filter_1_filter_input"), 0.0f);
    EXPECT_FALSE (rig.filter (0).getFilterFeedButton()->getToggleState());
}

TEST (LumaroSynthesis, ArrowsWrapAndTypesShowTheirTextsKnobsAndButtons)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (0);
    // The fresh panel stands at type 0, so one step back wraps to 12, the last distortion type.
    // The later steps wrap the other ends: spectral type 16 goes forward to 0, and destination 0
    // goes back to the fifth choice, direct out.
    rig.click (osc.getButton ("Prev Distortion"));
    EXPECT_EQ (osc.getDistortionType(), 12);
    EXPECT_EQ (osc.getDistortionText(), "RM <- SAMPLE");
    EXPECT_EQ (rig.control ("osc_1_distortion_type"), 12.0f);
    osc.setSpectralMorphType (16);
    rig.click (osc.getButton ("Next Spectral"));
    EXPECT_EQ (osc.getSpectralMorphType(), 0);
    osc.setDestination (0);
    rig.click (osc.getButton ("Prev Destination"));
    EXPECT_EQ (osc.getDestinationText(), "DIRECT OUT");

    // The other oscillators' numbers follow the FM and RM types.
    struct Named
    {
        int oscillator, type;
        const char* text;
    };
    // Types 7 and 8 take FM from the first and the second of the other two oscillators, types 10
    // and 11 do the same for RM. The panel leaves itself out of the count: for oscillator index 0
    // type 7 means OSC 2, for index 1 type 8 means OSC 3, and for index 2 type 8 means OSC 2.
    for (const Named& n : { Named { 2, 7, "FM <- OSC 1" }, Named { 2, 8, "FM <- OSC 2" }, Named { 0, 7, "FM <- OSC 2" },
                            Named { 0, 11, "RM <- OSC 3" }, Named { 1, 10, "RM <- OSC 1" }, Named { 1, 8, "FM <- OSC 3" } })
    {
        rig.osc (n.oscillator).setDistortionType (n.type);
        EXPECT_EQ (rig.osc (n.oscillator).getDistortionText(), n.text);
        // Back to type 0 after each row, so that two oscillators are never set to modulate each
        // other here. Otherwise the rule that breaks loops would change a type while its text is
        // being compared.
        rig.osc (n.oscillator).setDistortionType (0);
    }
    // The menu spells the same choice in mixed case, while the panel's own text is in capitals.
    // The index is passed in, so the menu text does not depend on the type chosen at the moment.
    EXPECT_EQ (rig.osc (2).distortionMenuText (8), "FM <- Osc 2");

    // Extra buttons and the amount knob's look for each spectral morph type.
    juce::Button* seed = osc.getButton ("random_seed");
    juce::Button* warp = osc.getButton ("spectral_warp");
    SynthSlider* morph = osc.getSlider ("_spectral_morph_amount");
    ASSERT_NE (seed, nullptr);
    ASSERT_NE (warp, nullptr);
    ASSERT_NE (morph, nullptr);
    const char* const morphLabels[] = { "---",      "VOXMIRE",  "FORM SCALE", "HARM STRETCH", "INHARMONIC", "SMEAR",
                                        "RAND AMP", "LOW PASS", "HIGH PASS",  "PHASE DISP",   "SHEPARD TONE", "TIME SKEW",
                                        "DATA COMP", "FILTER",  "FLANGER",    "PHASER",       "CONTRAST" };
    // The table must hold exactly one label per type, as the loop below indexes it by type number.
    // A type added to the panel stops the test here instead of reading past the array.
    ASSERT_EQ ((int) std::size (morphLabels), OscillatorSection::kNumSpectralMorphTypes);
    for (int type = 0; type < OscillatorSection::kNumSpectralMorphTypes; ++type)
    {
        osc.setSpectralMorphType (type);
        EXPECT_EQ (osc.getSpectralMorphText(), morphLabels[type]) << type;
        // Type 6 is the one that draws random amplitudes, so it alone offers the seed button;
        // types 13 to 15 alone offer the warp button. Both conditions are compared as equalities,
        // so a button that stays visible after its type has been left fails as well.
        EXPECT_EQ (seed->isVisible(), type == 6) << type;
        EXPECT_EQ (warp->isVisible(), type >= 13 && type <= 15) << type;
        EXPECT_EQ (morph->isActive(), osc.isActive() && type != 0) << type;
    }
    osc.setSpectralMorphType (0);
    // This guard gives the next line its meaning. In a switched-off panel the knob would be
    // inactive for any type, and the comparison in the loop above would hold without saying
    // anything about type 0.
    ASSERT_TRUE (osc.isActive());
    EXPECT_FALSE (morph->isActive()) << "type 0 draws the amount inactive in an active panel";

    // The distortion phase bar shows for the phase types and takes room
    // from the display.
    osc.setDistortionType (0);
    // The height at type 0, without the phase bar, is the yardstick for the loop and for the exact
    // arithmetic after it.
    const int tall = osc.getWavetable3d()->getHeight();
    SynthSlider* phase = osc.getSlider ("_distortion_phase");
    ASSERT_NE (phase, nullptr);
    for (int type = 0; type < OscillatorSection::kNumDistortionTypes; ++type)
    {
        osc.setDistortionType (type);
        EXPECT_EQ (phase->isVisible(), type >= 1 && type <= 6) << type;
        EXPECT_EQ (osc.getWavetable3d()->getHeight() < tall, type >= 1 && type <= 6) << type;
    }
    osc.setDistortionType (1);
    const int overlap = osc.getSliderOverlap();
    // The margin is cut to a whole pixel before it is taken from the overlap, as the panel's
    // layout does. With a slider width of 24, an overlap of 6 and a margin of 4.6, d is 6 - 4 = 2
    // and the display gives up 24 - 2 - 6 = 16 pixels for the bar.
    const int d = (int) ((float) overlap - (float) (int) osc.findValue (Skin::kWidgetMargin));
    EXPECT_EQ (tall - osc.getWavetable3d()->getHeight(), (int) osc.findValue (Skin::kSliderWidth) - d - overlap);

    // The dimension button steps 3D, SP, 2D and writes the view control.
    juce::Button* dimension = osc.getButton ("osc_1_dimension");
    ASSERT_NE (dimension, nullptr);
    // Adding 2 modulo 3 is one step down with a wrap, as in 2, 1, 0, 2. Starting from whatever
    // view is shown, rather than from a fixed one, keeps the check independent of the view a new
    // synth opens with.
    const int before = osc.getWavetable3d()->getRenderType();
    rig.click (dimension);
    EXPECT_EQ (osc.getWavetable3d()->getRenderType(), (before + 2) % 3);
    EXPECT_EQ (rig.control ("osc_1_view_2d"), (float) ((before + 2) % 3));
}

// Each type's amount knob is bipolar (and double-clicks to its middle) or
// runs from 0 (and double-clicks there), by the type tables.
TEST (LumaroSynthesis, AmountKnobsAreBipolarWhereTheirTypeIs)
{
    // The two tables below hold one entry per type number, and the second oscillator is used so
    // that a panel other than the first is covered too.
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (1);
    SynthSlider* distortion = osc.getSlider ("_distortion_amount");
    SynthSlider* morph = osc.getSlider ("_spectral_morph_amount");
    ASSERT_NE (distortion, nullptr);
    ASSERT_NE (morph, nullptr);
    const bool distortionBipolar[OscillatorSection::kNumDistortionTypes] = { true,  true,  true,  false, true,
                                                                             true,  false, false, false, false,
                                                                             false, false, false };
    const bool morphBipolar[OscillatorSection::kNumSpectralMorphTypes] = { true,  true,  true,  true,  true,  false,
                                                                           false, false, false, true,  false, false,
                                                                           false, false, false, false, true };
    // The polarity and the double-click target are checked together because a change of type has
    // to move both: a knob that turns bipolar but still returns to 0 on a double-click would jump
    // to its far end instead of its neutral middle, 0.5.
    auto check = [] (SynthSlider& knob, bool bipolar, int type) {
        EXPECT_EQ (knob.isBipolar(), bipolar) << type;
        EXPECT_TRUE (knob.isDoubleClickReturnEnabled()) << type;
        EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), bipolar ? 0.5 : 0.0) << type;
    };
    // Up the list and back down, so every change of polarity is made both ways.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int k = 0; k < OscillatorSection::kNumDistortionTypes; ++k)
        {
            // The second pass runs the numbers backwards. Distortion types 2 and 3 show why: going
            // up, the knob changes from bipolar to one-sided, and going down, from one-sided to
            // bipolar; a setting that is made in only one of the two directions would be caught.
            const int type = pass == 0 ? k : OscillatorSection::kNumDistortionTypes - 1 - k;
            osc.setDistortionType (type);
            check (*distortion, distortionBipolar[type], type);
        }
        for (int k = 0; k < OscillatorSection::kNumSpectralMorphTypes; ++k)
        {
            const int type = pass == 0 ? k : OscillatorSection::kNumSpectralMorphTypes - 1 - k;
            osc.setSpectralMorphType (type);
            check (*morph, morphBipolar[type], type);
        }
    }
}

TEST (LumaroSynthesis, TheUnisonViewerAloneShowsTheDetunePower)
{
    // The power slider takes the mouse and names its value, while the picture at that place
    // belongs to the unison viewer, whose bounds are the same. Anything the slider drew itself
    // would therefore show through or over the viewer's bars.
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (0);
    SynthSlider* power = osc.getSlider ("_detune_power");
    ASSERT_NE (power, nullptr);
    // An empty slider would paint nothing and pass the blank checks for the wrong reason, so it
    // must have an area first.
    ASSERT_GT (power->getWidth(), 0);
    EXPECT_EQ (osc.getUnisonViewer()->getBounds(), power->getBounds());
    // Neither the slider's own picture nor a shadow under it: what shows
    // there is the unison viewer.
    juce::Image picture (juce::Image::ARGB, power->getWidth(), power->getHeight(), true);
    {
        juce::Graphics g (picture);
        power->paint (g);
    }
    juce::Image shadow (juce::Image::ARGB, osc.getWidth(), osc.getHeight(), true);
    {
        // drawShadow() draws in the coordinates of the panel, not of the slider, which is why this
        // picture has the panel's size while the one above has the slider's.
        juce::Graphics g (shadow);
        power->drawShadow (g);
    }
    // Both pictures start fully transparent, so one pixel with any alpha at all means that
    // something was drawn, whatever its colour.
    auto blank = [] (const juce::Image& image) {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    };
    EXPECT_TRUE (blank (picture));
    EXPECT_TRUE (blank (shadow));
    // The slider draws nothing but still supplies the text for its value popup.
    EXPECT_EQ (power->getTextFromValue (power->getValue()).startsWith ("Unison Detune Power: "), true);
}

TEST (LumaroSynthesis, ASourceDroppedOnTheWaveDisplayModulatesTheFrame)
{
    SynthesisRig rig;
    FullInterface& frame = *rig.editor->getFullInterface();
    ModulationManager& manager = *frame.getModulationManager();
    OscillatorSection& osc = rig.osc (0);
    ModulationButton* lfo = frame.getAllModulationButtons().at ("lfo_1");
    ASSERT_NE (lfo, nullptr);
    // Drag events are delivered to the manager, so a component's centre has to be converted to the
    // manager's coordinates. Position and mouse-down position are the same point, as the gesture
    // is told through the separate calls below.
    auto at = [&] (juce::Component& c) {
        const auto p = manager.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        return brimvale::test::mouseEvent (manager, p, p);
    };
    // The gesture needs this order: the press picks the source, the start of the drag carries it,
    // the move sets what lies under it, and only the end makes the connection to the target found
    // last.
    manager.sourcePressed (lfo);
    manager.dragOutStarted (lfo, at (*lfo));
    manager.dragOutMoved (at (*osc.getWavetable3d()));
    manager.dragOutEnded();
    drainMessages();
    // The display itself is no control; a drop on it stands for the frame knob, so the connection
    // is looked up under the knob's name.
    EXPECT_NE (rig.plugin.getConnection ("lfo_1", "osc_1_wave_frame"), nullptr);
}

TEST (LumaroSynthesis, InitializingWithoutASynthStillNamesTheTableInit)
{
    // A section built from its index alone has no synth to ask for a table. Initializing then must
    // not depend on one and still has to change the name the selector shows.
    OscillatorSection alone (1);
    alone.getPresetSelector()->setText ("Something");
    alone.loadDefaultWavetable();
    EXPECT_EQ (alone.getPresetSelector()->getText(), "Init");
}

// A type that takes FM or RM from another oscillator is a link to it, and the links must not form
// a ring, because each oscillator would wait for the other's output. The oscillator just changed
// keeps its choice; the walk along the links from it finds the ring, and the last one on the way
// back to it is set to type 0.
TEST (LumaroSynthesis, OscillatorsModulatingEachOtherInALoopLoseTheLastLink)
{
    SynthesisRig rig;
    // Two oscillators: 1 takes FM from 2, then 2 is set to FM from 1.
    rig.osc (0).setDistortionType (7);
    // For the first oscillator type 7 means OSC 2, for the second it means OSC 1. The second
    // setting closes a ring of two, and the first oscillator, being the only other member, is the
    // one that loses its link, also in the stored control.
    rig.osc (1).setDistortionType (7);
    EXPECT_EQ (rig.osc (1).getDistortionType(), 7) << "the changed oscillator keeps its choice";
    EXPECT_EQ (rig.osc (0).getDistortionType(), 0);
    EXPECT_EQ (rig.control ("osc_1_distortion_type"), 0.0f);

    // Three: 1 from 2, 2 from 3, then 3 from 1 (its first other).
    rig.osc (1).setDistortionType (0);
    // Type 10 is an RM link and the other two are FM links, so this ring also shows that both
    // kinds count. The walk goes from OSC 3 to OSC 1 to OSC 2, whose source is OSC 3 again; OSC 2
    // is therefore the one cleared and OSC 1 keeps its 10.
    rig.osc (0).setDistortionType (10);
    rig.osc (1).setDistortionType (8);
    rig.osc (2).setDistortionType (7);
    EXPECT_EQ (rig.osc (2).getDistortionType(), 7);
    EXPECT_EQ (rig.osc (0).getDistortionType(), 10);
    EXPECT_EQ (rig.osc (1).getDistortionType(), 0) << "the last reached before a visited one";

    // A type fed by the sample or by nothing never breaks anything.
    rig.osc (0).setDistortionType (9);
    rig.osc (1).setDistortionType (7);
    EXPECT_EQ (rig.osc (0).getDistortionType(), 9);
    EXPECT_EQ (rig.osc (1).getDistortionType(), 7);
}

TEST (LumaroSynthesis, FilterModelsAndStylesStepAndShowTheirControls)
{
    SynthesisRig rig;
    FilterSection& f = rig.filter (0);
    // Menu ids run on from 1 across all models: the first four models take five ids each, up to
    // 20, Diode 21 and 22, Formant 23 and 24. Id 24 is thus model 5 with its second style, index
    // 1.
    f.selectFromMenuId (24);
    EXPECT_EQ (f.getModel(), 5);
    EXPECT_EQ (f.getStyle(), 1);
    EXPECT_EQ (f.getSelectorText(), "Formant  :  AIUO");
    EXPECT_EQ (rig.control ("filter_1_model"), 5.0f);
    EXPECT_EQ (rig.control ("filter_1_style"), 1.0f);
    EXPECT_EQ (f.getCaption (0), "PEAK");
    EXPECT_TRUE (f.getSlider ("_formant_x")->isVisible());
    EXPECT_FALSE (f.getSlider ("_cutoff")->isVisible());
    EXPECT_FALSE (f.getSlider ("_blend")->isVisible());

    // Formant offers two styles to the arrows, so the step from style 1 leaves the model and lands
    // on the first style of the next one, Comb.
    f.nextModelStyle();
    EXPECT_EQ (f.getModel(), 6);
    EXPECT_EQ (f.getStyle(), 0);
    EXPECT_EQ (f.getCaption (0), "CUT");
    EXPECT_TRUE (f.getSlider ("_blend_transpose")->isVisible());
    EXPECT_FALSE (f.getSlider ("_drive")->isVisible());

    f.selectFromMenuId (1);
    // From the very first entry the arrow goes back to the last style of the last model, and the
    // step forward from there returns to the first entry, so the whole list forms a ring.
    f.previousModelStyle();
    EXPECT_EQ (f.getModel(), 7);
    EXPECT_EQ (f.getStyle(), 1);
    EXPECT_EQ (f.getSelectorText(), "Phaser  :  Negative");
    f.nextModelStyle();
    EXPECT_EQ (f.getModel(), 0);
    EXPECT_EQ (f.getCaption (0), "DRIVE");
    EXPECT_EQ (f.getCaption (1), "KEY TRK");

    f.selectFromMenuId (33);
    EXPECT_EQ (f.getModel(), 0) << "an id beyond the menu changes nothing";
    // The formant's third style has a name though neither the menu nor the arrows lead to it,
    // since a loaded patch may hold it. Model numbers outside the list have no styles and give an
    // empty name instead of an index past the table.
    EXPECT_EQ (FilterSection::styleName (5, 2), "The Mouth");
    EXPECT_EQ (FilterSection::styleCount (9), 0);
    EXPECT_EQ (FilterSection::styleName (-1, 0), "");
}

// A loaded model and style are shown as stored, also a style past its
// model's list (it names nothing, the formant's third excepted), and the
// arrows step on from there.
TEST (LumaroSynthesis, LoadedFilterStylesShowAsStoredAndTheArrowsStepOnFromThem)
{
    SynthesisRig rig;
    FilterSection& f = rig.filter (0);
    struct Case
    {
        float model, style;
        const char* shown;
        int nextModel, nextStyle, previousModel, previousStyle;
    };
    // The columns after the text are the model and style reached by a step forward, then by a step
    // back. Stepping forward from a style at or past the end of the list moves on to style 0 of
    // the next model: Analog 7 goes to model 1. Stepping back just lowers the style by one, so
    // Analog 7 goes to 6, still past the list.
    const Case cases[] = {
        { 0.0f, 7.0f, "Analog  :  ", 1, 0, 0, 6 },
        { 4.0f, 3.0f, "Diode  :  ", 5, 0, 4, 2 },
        { 5.0f, 2.0f, "Formant  :  The Mouth", 6, 0, 5, 1 },
        { 6.0f, 9.0f, "Comb  :  ", 7, 0, 6, 8 },
        { 7.0f, 1.0f, "Phaser  :  Negative", 0, 0, 7, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.shown);
        for (bool forward : { true, false })
        {
            // The controls are written again for each direction, as the arrow pressed in the pass
            // before has overwritten them. setAllValues() then brings the panel to the stored
            // pair, the same way a loaded patch does.
            rig.plugin.valueChanged ("filter_1_model", c.model);
            rig.plugin.valueChanged ("filter_1_style", c.style);
            f.setAllValues (rig.plugin.getControls());
            EXPECT_EQ (f.getModel(), (int) c.model);
            EXPECT_EQ (f.getStyle(), (int) c.style);
            EXPECT_EQ (f.getSelectorText(), c.shown);
            if (forward)
                f.nextModelStyle();
            else
                f.previousModelStyle();
            EXPECT_EQ (f.getModel(), forward ? c.nextModel : c.previousModel) << forward;
            EXPECT_EQ (f.getStyle(), forward ? c.nextStyle : c.previousStyle) << forward;
            // The arrow must store its result and not only show it; otherwise the next read of the
            // controls would take the panel back.
            EXPECT_EQ (rig.control ("filter_1_style"), (float) f.getStyle()) << forward;
        }
    }
    // "The Mouth" keeps the blend bar and hides the formant transpose.
    rig.plugin.valueChanged ("filter_1_model", 5.0f);
    rig.plugin.valueChanged ("filter_1_style", 2.0f);
    f.setAllValues (rig.plugin.getControls());
    EXPECT_TRUE (f.getSlider ("_blend")->isVisible());
    EXPECT_FALSE (f.getSlider ("_formant_transpose")->isVisible());
    EXPECT_EQ (f.getCaption (0), "PEAK");
    EXPECT_EQ (f.getCaption (1), "SPREAD");

    // Shown inputs: 0 is OSC1, 1 is OSC2, any other index OSC3.
    for (int index : { 0, 1, 2, -1, 5 })
    {
        // All three toggles are cleared first, since the loop before left one lit; a toggle still
        // on from there would be mistaken for the one this index lights.
        for (int i = 0; i < 3; ++i)
            f.setOscillatorInputShown (i, false);
        f.setOscillatorInputShown (index, true);
        // Written out as the rule: 0 and 1 stand for themselves, while 2, -1 and 5 all light the
        // third toggle.
        const int lit = index == 0 || index == 1 ? index : 2;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (f.getInputButton (i)->getToggleState(), i == lit) << index << " " << i;
    }
}

// The model and style have no knob, so a host's automation of them reaches
// no widget; the selector still shows the host's choice from the next frame
// on, and the arrows step from it, not from what was shown before.
TEST (LumaroSynthesis, AHostChangeOfTheFilterModelShowsInTheSelectorAtTheNextFrame)
{
    SynthesisRig rig;
    FilterSection& f = rig.filter (0);
    // The known start matters for the arrow checks below: a step taken from this entry instead of
    // the host's choice would give "Analog  :  24dB".
    ASSERT_EQ (f.getSelectorText(), "Analog  :  12dB");
    // The panel is asked to render one frame only for the values it picks up in doing so. Nothing
    // looks at the pixels, so the smallest convenient picture will do.
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);

    rig.plugin.parameterChanged ("filter_1_model", 3.0f);
    rig.plugin.parameterChanged ("filter_1_style", 1.0f);
    // Flushing delivers the host's changes to the interface, but no widget carries these two
    // controls, so the selector is not told by this step. Rendering a frame is what makes the
    // panel compare its shown model and style with the controls.
    rig.plugin.flushPendingChanges();
    f.renderOpenGlComponents (wrapper, false);
    EXPECT_EQ (f.getSelectorText(), "Digital  :  24dB");
    // Digital stands at style 1 by the host's choice, so the step gives style 2 of the same model.
    // This also shows that the arrow's own write replaces the automated value in the control.
    f.nextModelStyle();
    EXPECT_EQ (f.getSelectorText(), "Digital  :  Notch Blend");
    EXPECT_EQ (rig.control ("filter_1_model"), 3.0f);
    EXPECT_EQ (rig.control ("filter_1_style"), 2.0f);

    // The formant model from the host brings its knobs with it.
    rig.plugin.parameterChanged ("filter_1_model", 5.0f);
    rig.plugin.parameterChanged ("filter_1_style", 0.0f);
    rig.plugin.flushPendingChanges();
    f.renderOpenGlComponents (wrapper, false);
    EXPECT_EQ (f.getSelectorText(), "Formant  :  AOIE");
    EXPECT_TRUE (f.getSlider ("_formant_x")->isVisible());
    EXPECT_FALSE (f.getSlider ("_cutoff")->isVisible());
    // The step back from the first formant style lands on the last style of the model before it,
    // Diode, which has two.
    f.previousModelStyle();
    EXPECT_EQ (f.getSelectorText(), "Diode  :  Low Cut");
}

// The page's rows: three oscillator rows of 2K - M under one another with
// a padding between, the sample section a padding below them at its knob
// height, and the two filters side by side, a large padding further down,
// to the bottom.
TEST (LumaroSynthesis, ThePageStacksItsOscillatorsTheSamplerAndTheTwoFilters)
{
    SynthesisRig rig;
    // Two sizes are used so that a layout built on fixed positions, or one that is not redone on a
    // resize, cannot match both.
    for (const auto [w, h] : { std::pair { 1400, 900 }, std::pair { 1100, 760 } })
    {
        rig.editor->setSize (w, h);
        SynthesisInterface& page = rig.page();
        const int P = (int) page.getPadding(), W = page.getWidth(), H = page.getHeight();
        ASSERT_GT (H, 0);
        const float K = rig.osc (0).getKnobSectionHeight(), M = rig.osc (0).getWidgetMargin();
        // K and M are cut to whole pixels one by one before they are combined: K = 70.9 and M =
        // 6.9 give 2 x 70 - 6 = 134, not 134.9 cut down. The width is halved after two paddings
        // are taken off, by a whole-number division.
        const int R = 2 * (int) K - (int) M, half = (W - 2 * P) / 2;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (rig.osc (i).getBounds(), juce::Rectangle<int> (0, (R + P) * i, W, R)) << w << " " << i;
        const int sampleY = P + rig.osc (2).getBottom();
        const int sampleHeight = (int) page.getSampleSection()->getKnobSectionHeight();
        EXPECT_EQ (page.getSampleSection()->getBounds(), juce::Rectangle<int> (0, sampleY, W, sampleHeight)) << w;
        // The large padding may hold a fraction, so the sum is made in floating point and cut once
        // at the end. Both filters start there and take what is left of the height.
        const int filterY = (int) (page.findValue (Skin::kLargePadding) + (float) sampleHeight + (float) sampleY);
        EXPECT_EQ (rig.filter (0).getBounds(), juce::Rectangle<int> (0, filterY, half, H - filterY)) << w;
        // The right filter gets the remaining width, not a second half. With W = 700 and P = 8 the
        // left one is 342 wide, and the right one begins at 350 and is 700 - 8 - 342 = 350 wide,
        // reaching the page's edge exactly whatever the division dropped.
        EXPECT_EQ (rig.filter (1).getBounds(), juce::Rectangle<int> (half + P, filterY, W - P - half, H - filterY)) << w;
    }
}

TEST (LumaroSynthesis, ThePageDrawsItsOscillatorsWavesAndTheirTablesNames)
{
    SynthesisRig rig;
    // The layout is run once more before the picture is taken, so the snapshot shows the panels at
    // the places their bounds name.
    rig.editor->getFullInterface()->resized();
    const auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        Wavetable3d& display = *rig.osc (i).getWavetable3d();
        // The snapshot covers the whole editor, so the display's bounds have to be converted to
        // editor coordinates before its pixels are looked up.
        const auto area = rig.editor->getLocalArea (&display, display.getLocalBounds());
        ASSERT_FALSE (area.isEmpty());
        // Every second pixel in both directions is enough: an empty ground would give one or two
        // colours, while a drawn wave with its soft edges gives many.
        std::set<juce::uint32> colours;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 6u) << "oscillator " << i << " draws its wave";
        EXPECT_EQ (rig.osc (i).getPresetSelector()->getText(),
                   juce::String (rig.plugin.getWavetableCreator (i)->getName()));
    }

    // A preset brings its tables' names to the oscillators.
    WavetableCreator& creator = *rig.plugin.getWavetableCreator (1);
    creator.setName ("Glass Pad");
    // The state is taken while the table is called "Glass Pad". Both the table and the selector
    // are then renamed, so that finding the old name afterwards can only come from the preset, and
    // finding it in the selector only from the load telling the interface.
    auto state = rig.plugin.saveToJson();
    creator.setName ("Other");
    rig.osc (1).getPresetSelector()->setText ("Other");
    // The temporary file carries the preset extension and is deleted again when the object goes
    // out of scope, also when an assertion ends the test early.
    juce::TemporaryFile preset (juce::String (".") + presetFileKind);
    ASSERT_TRUE (preset.getFile().replaceWithText (state.dump()));
    std::string error;
    ASSERT_TRUE (rig.plugin.loadFromFile (preset.getFile(), error)) << error;
    drainMessages();
    EXPECT_EQ (creator.getName(), "Glass Pad");
    EXPECT_EQ (rig.osc (1).getPresetSelector()->getText(), "Glass Pad");
}

//==============================================================================
namespace
{
// A display over a table of its own: frame f holds a sine at amplitude
// (f + 1) / frames, so the frame drawn can be told from its height.
struct DisplayBench
{
    // Builds everything a display reads: a table, a frame slider and a parent section to look
    // colours up in. The display is given the table and the slider before its bounds, so from its
    // first layout on it has something to draw.
    explicit DisplayBench (int frames, int width = 400, int height = 200) : table (frames), display (0)
    {
        section.addAndMakeVisible (display);
        // The colours are set on the section, not on the display, which finds them through its
        // parent. They differ from each other, so that the parts of a painted stack can be told
        // apart by counting colours.
        section.setColour (Skin::kWidgetAccent1, juce::Colours::orange);
        section.setColour (Skin::kWidgetAccent2, juce::Colours::purple);
        section.setColour (Skin::kBody, juce::Colours::darkgrey);
        section.setColour (Skin::kWidgetBackground, juce::Colours::black);
        section.addSlider (&frame);
        frame.setRange (0.0, 256.0);
        table.setFrameCount (frames);
        for (int f = 0; f < frames; ++f)
        {
            // With four frames the amplitudes are 0.25, 0.5, 0.75 and 1. The index has to be set
            // before the frame is stored, since it says which place in the table the frame takes.
            WaveFrame wave;
            wave.index = f;
            std::array<float, kWaveFrameSize> cycle {};
            for (int k = 0; k < kWaveFrameSize; ++k)
                cycle[(size_t) k] = (float) (f + 1) / (float) frames
                                    * std::sin (juce::MathConstants<float>::twoPi * (float) k / (float) kWaveFrameSize);
            wave.loadTime (cycle.data());
            table.storeFrame (wave);
        }
        // Called once after the last frame is in place; only then is the table handed to the
        // display.
        table.finishFrames (0.0f);
        display.setWavetable (&table);
        display.setFrameSlider (&frame);
        section.setBounds (0, 0, width, height);
        display.setBounds (0, 0, width, height);
    }

    float peak()
    {
        const auto& samples = display.computeFrame();
        float m = 0.0f;
        for (float s : samples)
            m = std::max (m, std::abs (s));
        return m;
    }

    // The display points at the table and the slider, so it is declared last and is therefore the
    // first of them to be destroyed.
    rozoz::Wavetable table;
    SynthSection section { "bench" };
    SynthSlider frame { "osc_1_wave_frame" };
    Wavetable3d display;
};
} // namespace

TEST (LumaroWavetableDisplay, TheFrameFollowsThePositionAndFlatViewDrawsIt)
{
    DisplayBench bench (4);
    Wavetable3d& d = bench.display;
    d.setRenderType (Wavetable3d::k2d);
    struct Case
    {
        double position;
        int frame;
    };
    // Here a position counts the table's frames directly and is rounded to the nearest: 1.4 gives
    // frame 1 and 2.6 gives 3. Everything beyond the last of the four frames stays at 3, and a
    // negative position at 0.
    for (const Case& c : { Case { 0.0, 0 }, Case { 1.4, 1 }, Case { 2.6, 3 }, Case { 300.0, 3 }, Case { -5.0, 0 } })
    {
        bench.frame.setValue (c.position, juce::dontSendNotification);
        d.computeFrame();
        EXPECT_EQ (d.getFrameIndex(), c.frame) << c.position;
    }

    // Frame 0 in the flat view: the line follows the stored cycle, 0.25 of
    // the height per unit around the middle.
    bench.frame.setValue (0.0, juce::dontSendNotification);
    // needsRedraw() is more than a question: it also takes over the values that changed since the
    // last call. It must run before the line is computed, and the calls further down that ignore
    // its result are there for this effect.
    ASSERT_TRUE (d.needsRedraw());
    d.setLinePoints();
    const auto& cycle = bench.table.currentBlock().frames[0].cycle;
    const float amplitude = 0.25f * 200.0f;
    float worst = 0.0f;
    // Point k of the line shows sample k - 1 of the cycle, as point 0 is an extra one at the left
    // edge. The component is 200 high, so a sample of 1 lies 50 pixels above the middle at y =
    // 100. Steps of 37 samples keep the loop short and still reach all parts of the cycle.
    for (int k = 1; k <= kWaveFrameSize; k += 37)
        worst = std::max (worst, std::abs (d.getLine().getYAt (k) - (100.0f - amplitude * cycle[k - 1])));
    EXPECT_LT (worst, 0.02f * amplitude) << "the morph's band limit is all that separates the two";
    EXPECT_NEAR (d.getLine().getXAt (0), 0.0f, 1e-4f);
    EXPECT_NEAR (d.getLine().getXAt (Wavetable3d::kNumPoints - 1), 400.0f, 1e-3f);
    // With the values already taken over and nothing moved since, the answer turns to no. A
    // display that kept saying yes would compute its line anew for every frame.
    EXPECT_FALSE (d.needsRedraw()) << "nothing changed, nothing recomputed";
    d.setLoading (true);
    EXPECT_FALSE (d.needsRedraw()) << "no redraw while a table is replaced";

    // Distortion type 0 ignores the phase slider.
    DisplayBench sync (1);
    SynthSlider phase ("osc_1_distortion_phase"), amount ("osc_1_distortion_amount");
    phase.setRange (0.0, 1.0);
    amount.setRange (0.0, 1.0);
    phase.setValue (0.9, juce::dontSendNotification);
    amount.setValue (0.0, juce::dontSendNotification);
    sync.display.setDistortionPhaseSlider (&phase);
    sync.display.setDistortionSlider (&amount);
    sync.display.needsRedraw();
    // A copy, because the display computes into its own storage and the later calls would
    // otherwise change the very values they are compared with.
    const std::vector<float> plain = sync.display.computeFrame();
    sync.display.setDistortionType (0);
    phase.setValue (0.1, juce::dontSendNotification);
    sync.display.needsRedraw();
    EXPECT_EQ (sync.display.computeFrame(), plain);
    sync.display.setDistortionType (1);
    sync.display.needsRedraw();
    // The phase is still 0.1 and only the type changes from 0 to 1, so the difference comes from
    // the type letting the phase through.
    EXPECT_NE (sync.display.computeFrame(), plain) << "a phase type moves the wave by its phase";
    for (float s : sync.display.computeFrame())
        ASSERT_TRUE (std::isfinite (s));
}

TEST (LumaroWavetableDisplay, DepthInThreeDAndTheSpectrumOffTheComponent)
{
    DisplayBench one (1);
    one.display.setRenderType (Wavetable3d::k3d);
    one.frame.setValue (300.0, juce::dontSendNotification);
    one.display.needsRedraw();
    one.display.setLinePoints();
    // The left end of the line shifts with the depth in the 3D view, so its x tells at which depth
    // the frame was drawn.
    const float atDepthOne = one.display.getLine().getXAt (0);
    one.frame.setValue (256.0, juce::dontSendNotification);
    one.display.needsRedraw();
    one.display.setLinePoints();
    EXPECT_FLOAT_EQ (one.display.getLine().getXAt (0), atDepthOne) << "positions past 256 stay at depth 1";
    EXPECT_EQ (one.display.getFrameIndex(), 0) << "a one-frame table shows that frame at every depth";

    // The 3D backdrop paints the stack whatever the table's length.
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    {
        juce::Graphics g (image);
        one.display.paintBackground (g);
    }
    // A plain backdrop would have very few colours; the stack of frames drawn over it gives more
    // than four even for a table with a single frame.
    std::set<juce::uint32> colours;
    for (int y = 0; y < 200; y += 2)
        for (int x = 0; x < 400; x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 4u);

    DisplayBench wide (2, 600, 200);
    wide.display.setRenderType (Wavetable3d::kSpectrum);
    // The order matters: the changed values are taken over first, and only then are the spectrum's
    // points computed from them.
    wide.display.needsRedraw();
    wide.display.setSpectrumPoints();
    const auto& line = wide.display.getLine();
    // Points 600 to 1024 and their mirrors sit off the display at 1.5 x 600.
    for (int i : { 600, 601, 800, 1024 })
    {
        EXPECT_FLOAT_EQ (line.getXAt (i), 900.0f) << i;
        EXPECT_FLOAT_EQ (line.getYAt (i), 100.0f) << i;
        EXPECT_FLOAT_EQ (line.getXAt (Wavetable3d::kNumPoints - 1 - i), 900.0f) << i;
    }
    EXPECT_LT (line.getXAt (599), 600.0f);
    // The sine's one harmonic rises above the centre line, mirrored.
    float highest = 0.0f;
    for (int i = 0; i <= 600; ++i)
    {
        // Point i and point kNumPoints - 1 - i form a pair at equal distances from the centre line
        // at y = 100, so the outline closes to a symmetrical shape. The largest distance has to
        // stand out clearly, or a flat line would pass as symmetrical too.
        highest = std::max (highest, line.getYAt (i) - 100.0f);
        ASSERT_NEAR (line.getYAt (i) - 100.0f, 100.0f - line.getYAt (Wavetable3d::kNumPoints - 1 - i), 1e-3f);
    }
    EXPECT_GT (highest, 10.0f);
}

TEST (LumaroWavetableDisplay, DropZonesFollowTheHeightAndDragsSweepTheFrame)
{
    DisplayBench bench (4, 400, 200);
    struct Zone
    {
        int y, zone;
    };
    // The zones part at 0.375 and 0.625 of the height (75 and 125 of 200),
    // both edges in the middle zone; entering and moving set them alike.
    for (const Zone& z : { Zone { 60, 1 }, Zone { 74, 1 }, Zone { 75, 2 }, Zone { 100, 2 }, Zone { 125, 2 },
                           Zone { 126, 4 }, Zone { 140, 4 } })
    {
        // The exit clears the zone left by the row before. Without it a call that sets nothing
        // would still show the old zone, and two rows with the same zone in a row would hide that.
        bench.display.fileDragExit ({});
        bench.display.fileDragEnter ({}, 10, z.y);
        EXPECT_EQ (bench.display.getDropZone(), z.zone) << "enter " << z.y;
        bench.display.fileDragExit ({});
        bench.display.fileDragMove ({}, 10, z.y);
        EXPECT_EQ (bench.display.getDropZone(), z.zone) << z.y;
    }
    bench.display.fileDragExit ({});
    EXPECT_EQ (bench.display.getDropZone(), 0);

    // 10 pixels down on 200 over 0..256 lowers the frame by 12.8, down to 0.
    bench.frame.setValue (100.0, juce::dontSendNotification);
    using brimvale::test::mouseEvent;
    bench.display.mouseDown (mouseEvent (bench.display, { 50, 50 }, { 50, 50 }));
    // The press at y = 50 happens with the slider at 100. Ten pixels are a twentieth of the height
    // and so a twentieth of 256, and the result is 100 - 12.8 = 87.2; dragging downwards lowers
    // the frame.
    bench.display.mouseDrag (mouseEvent (bench.display, { 50, 60 }, { 50, 50 }));
    EXPECT_NEAR (bench.frame.getValue(), 87.2, 1e-9);
    // 250 pixels below the press stand for 320, more than the 100 the slider held at the press, so
    // it stops at the lower end of its range.
    bench.display.mouseDrag (mouseEvent (bench.display, { 50, 300 }, { 50, 50 }));
    EXPECT_EQ (bench.frame.getValue(), 0.0);

    juce::SystemClipboard::copyTextToClipboard ("plain words");
    EXPECT_FALSE (Wavetable3d::clipboardHasWavetable());
}

// A table made from a three-minute recording copies as one long text, and
// pastes back whole however long it is.
TEST (LumaroWavetableDisplay, ATableFromALongRecordingCopiesAndPastesBack)
{
    SynthesisRig rig;
    // 180 seconds at 44100 Hz are 7 938 000 samples, more than enough for the text made from them
    // to pass the length asked for below.
    constexpr int rate = 44100, count = 180 * rate;
    std::vector<float> recording ((size_t) count);
    for (int i = 0; i < count; ++i)
        recording[(size_t) i] = 0.5f * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate)
                                * (float) (1 + i % 3) / 3.0f;
    // The table is built by a creator that writes its frames to memory, apart from the synth's
    // own, so the oscillator that later pastes it cannot already hold it.
    MemoryFrameSink frames;
    WavetableCreator source (&frames);
    std::string error;
    // Dropped on the pitch-splice zone: the table sweeps the whole recording.
    ASSERT_TRUE (source.buildFromAudio (recording.data(), count, rate, 4, 0, &error)) << error;
    const nlohmann::json table = source.stateToJson();
    const std::string text = table.dump();
    // Guards the premise: the text has to be longer than 16 777 216 characters, or copying and
    // pasting it would say nothing about long texts.
    ASSERT_GT (text.size(), (size_t) 1 << 24) << "the copy of a three-minute recording is a long text";

    juce::SystemClipboard::copyTextToClipboard (juce::String (text));
    EXPECT_TRUE (Wavetable3d::clipboardHasWavetable()) << "the menu offers Paste";
    // Menu result 2 is Paste and 1 is Copy. Going through the menu's handler takes the same way as
    // a user's choice.
    rig.osc (0).getWavetable3d()->handleMenuResult (2);
    EXPECT_EQ (rig.plugin.getWavetableCreator (0)->stateToJson()["groups"], table["groups"]);

    // Copy writes the oscillator's table back to the clipboard as it is.
    juce::SystemClipboard::copyTextToClipboard ("plain words");
    rig.osc (0).getWavetable3d()->handleMenuResult (1);
    EXPECT_EQ (nlohmann::json::parse (juce::SystemClipboard::getTextFromClipboard().toStdString())["groups"],
               table["groups"]);
}

//==============================================================================
TEST (LumaroUnisonViewers, BarsFollowTheVoicesAndNeverPassTheirRows)
{
    SynthSection section ("bench");
    SynthSlider voices ("osc_1_unison_voices"), frame ("osc_1_wave_frame"), morph ("osc_1_spectral_morph_amount");
    SynthSlider distortion ("osc_1_distortion_amount"), spread ("osc_1_frame_spread");
    // A range wider than the control's, as a damaged patch could set it.
    voices.setRange (0.0, 100.0, 1.0);
    frame.setRange (0.0, 256.0);
    morph.setRange (0.0, 1.0);
    distortion.setRange (0.0, 1.0);
    spread.setRange (-256.0, 256.0);
    // The bars of one visualizer lie in three rows of 16: numbers 0 to 15 show the frame, 16 to 31
    // the spectral morph and 32 to 47 the distortion.
    SpreadVisualizer visualizer (1);
    section.addAndMakeVisible (visualizer);
    visualizer.setBounds (0, 0, 200, 60);
    visualizer.setVoicesSlider (&voices);
    visualizer.setFrameSlider (&frame);
    visualizer.setSpectralMorphSlider (&morph);
    visualizer.setDistortionSlider (&distortion);
    visualizer.setFrameSpreadSlider (&spread);

    voices.setValue (2.0, juce::dontSendNotification);
    // With two voices or fewer the function returns false, which tells the caller that there is
    // nothing to draw; the positions of the bars are then not looked at.
    EXPECT_FALSE (visualizer.updateBars()) << "one or two voices draw nothing";

    frame.setValue (256.0, juce::dontSendNotification);
    morph.setValue (0.0, juce::dontSendNotification);
    distortion.setValue (0.5, juce::dontSendNotification);
    // Bars are placed in a space from -1 to 1, so at 200 pixels of width one pixel is 0.01. Each
    // bar sits half a pixel, 0.005, to the left of its value, which makes the ends -1.005 and
    // 0.995.
    const float left = -1.0f - 1.0f / 200.0f, right = 1.0f - 1.0f / 200.0f;
    for (double count : { 3.0, 40.0, 100.0 })
    {
        voices.setValue (count, juce::dontSendNotification);
        ASSERT_TRUE (visualizer.updateBars());
        // An odd count is raised to the next even one and the total is held at 16: 3 voices show 4
        // bars, 40 and 100 both show 16. The bound keeps the bars of one row from running into the
        // numbers of the next.
        const int shown = std::min (16, (int) count + (int) count % 2);
        // The frame at 256 lies at the right end, the morph at 0 at the left and the distortion at
        // 0.5 halfway. Bars past the count are moved to x = -2, outside the visible -1 to 1,
        // instead of being taken away.
        for (int j = 0; j < 16; ++j)
        {
            const bool drawn = j < shown;
            EXPECT_FLOAT_EQ (visualizer.getX (j, 0), drawn ? right : -2.0f) << count << " frame bar " << j;
            EXPECT_FLOAT_EQ (visualizer.getX (16 + j, 0), drawn ? left : -2.0f) << count << " morph bar " << j;
            EXPECT_FLOAT_EQ (visualizer.getX (32 + j, 0), drawn ? 0.5f * (right - left) + left : -2.0f)
                << count << " distortion bar " << j;
        }
    }

    // The oscillator panel's viewer: one centred bar for one voice, evenly
    // spaced bars for a flat power, hidden ones past the count.
    UnisonViewer viewer (0);
    SynthSlider detune ("osc_1_unison_detune"), power ("osc_1_detune_power");
    detune.setRange (0.0, 10.0);
    power.setRange (-5.0, 5.0);
    section.addAndMakeVisible (viewer);
    viewer.setBounds (0, 0, 100, 20);
    viewer.setVoicesSlider (&voices);
    viewer.setDetuneSlider (&detune);
    viewer.setDetunePowerSlider (&power);
    voices.setValue (1.0, juce::dontSendNotification);
    viewer.updateBars();
    // At a width of 100 a pixel is 0.02 wide in the -1 to 1 space, so a centred bar starts half of
    // that, 0.01, left of the middle.
    EXPECT_FLOAT_EQ (viewer.getX (0, 0), -0.01f);
    EXPECT_FLOAT_EQ (viewer.getX (1, 0), -2.0f);
    voices.setValue (3.0, juce::dontSendNotification);
    detune.setValue (10.0, juce::dontSendNotification);
    power.setValue (0.0, juce::dontSendNotification);
    viewer.updateBars();
    // The outermost bars stay clear of the edges by half the viewer's height: 1 - 20 / 200 = 0.9.
    // A detune of 10 counts as 1 after its factor 0.1 and so uses the full reach; three voices
    // stand at -0.9, 0 and 0.9, each less the half pixel.
    const float reach = 1.0f - 20.0f / 200.0f;
    EXPECT_FLOAT_EQ (viewer.getX (0, 0), -reach - 0.01f);
    EXPECT_FLOAT_EQ (viewer.getX (1, 0), -0.01f);
    EXPECT_FLOAT_EQ (viewer.getX (2, 0), reach - 0.01f);
    EXPECT_FLOAT_EQ (viewer.getX (3, 0), -2.0f);
    voices.setValue (100.0, juce::dontSendNotification);
    // The slider's range reaches 100, yet only 16 bars exist. Bar 15 at the right end shows that
    // the spacing is worked out for the limited count and not for 100 voices.
    viewer.updateBars();
    EXPECT_FLOAT_EQ (viewer.getX (15, 0), reach - 0.01f) << "a count past 16 shows 16";
}

// The unison viewer's detune power bends the voices' spacing: with a
// power of magnitude under 0.01 they are even; a large positive power
// pulls the inner voices towards the centre, e = (exp(|w| p) - 1) /
// (exp(p) - 1) of the way out.
TEST (LumaroUnisonViewers, TheDetunePowerPullsTheInnerVoicesToTheCentre)
{
    SynthSection section ("bench");
    SynthSlider voices ("osc_1_unison_voices"), detune ("osc_1_unison_detune"), power ("osc_1_detune_power");
    voices.setRange (0.0, 16.0, 1.0);
    detune.setRange (0.0, 10.0);
    power.setRange (-10.0, 10.0);
    UnisonViewer viewer (0);
    section.addAndMakeVisible (viewer);
    viewer.setBounds (0, 0, 100, 20);
    viewer.setVoicesSlider (&voices);
    viewer.setDetuneSlider (&detune);
    viewer.setDetunePowerSlider (&power);
    voices.setValue (5.0, juce::dontSendNotification);
    detune.setValue (10.0, juce::dontSendNotification); // d x 0.1 = 1
    const float reach = 1.0f - 20.0f / 200.0f, centre = -0.01f;
    // The first two powers are below 0.01 in size and give even spacing; they stand on either side
    // of 0, where the formula would divide 0 by 0. The other two bend the spacing in opposite
    // directions.
    for (double p : { 0.005, -0.005, 5.0, -3.0 })
    {
        SCOPED_TRACE (p);
        power.setValue (p, juce::dontSendNotification);
        viewer.updateBars();
        // Five voices lie at these even places before the power bends them. The sign is set aside
        // and put back at the end, so the picture stays symmetrical.
        const float w[] = { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f };
        for (int j = 0; j < 5; ++j)
        {
            const float m = std::abs (w[j]);
            // For p = 5 the voice halfway out gets (e^2.5 - 1) / (e^5 - 1), about 0.076, and moves
            // close to the centre. For p = -3 the same voice gets about 0.818 and moves outwards.
            // The outermost voices have m = 1 and keep their place for any power.
            const float e = std::abs (p) < 0.01 ? m : (float) ((std::exp (m * p) - 1.0) / (std::exp (p) - 1.0));
            const float sign = w[j] < 0.0f ? -1.0f : (w[j] > 0.0f ? 1.0f : 0.0f);
            EXPECT_NEAR (viewer.getX (j, 0), sign * e * reach + centre, 1.0e-3f) << j;
        }
    }
    power.setValue (5.0, juce::dontSendNotification);
    viewer.updateBars();
    // Distances are taken from the centre of the bars, -0.01, so the half pixel drops out. The
    // share of about 0.076 is below the tenth allowed here.
    EXPECT_LT (viewer.getX (3, 0) - centre, 0.1f * (viewer.getX (4, 0) - centre)) << "the inner voice sits near the centre";
}

namespace
{
// The control of the connection from `source` to `destination` named
// "modulation_<slot>" + `suffix`, or null without that connection.
rozoz::Value* connectionControl (SynthesisRig& rig, const char* source, const char* destination,
                                 const std::string& suffix)
{
    // A connection does not know the number in its controls' names; that number is its place in
    // the engine's bank plus one. The bank is therefore searched for the same object by address: a
    // hit at index 0 leads to "modulation_1" with the suffix. With no connection between the two
    // names the loop does not start and null comes back.
    const auto& bank = rig.plugin.getEngine().getModulationBank();
    const rozoz::ModulationConnection* connection = rig.plugin.getConnection (source, destination);
    for (size_t slot = 0; connection != nullptr && slot < bank.size(); ++slot)
        if (bank[slot].get() == connection)
            return rig.plugin.getControls().at ("modulation_" + std::to_string (slot + 1) + suffix);
    return nullptr;
}

// Long enough for the engine's readouts to settle.
void runEngine (SynthesisRig& rig)
{
    // 64 blocks of 32 samples are 2048 samples, about 43 ms at 48 kHz. The MIDI buffer stays
    // empty, so no note plays and what moves are the readouts alone. The audio is cleared before
    // each block, as the last one's output is still in it.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 32);
    for (int i = 0; i < 64; ++i)
    {
        buffer.clear();
        rig.plugin.processBlock (buffer, midi);
    }
}

// Macro 1 routed at `amount` to each destination, the macro full up, and
// the engine run long enough for its readouts to settle.
void modulateByMacro (SynthesisRig& rig, std::initializer_list<const char*> destinations, float amount)
{
    for (const char* destination : destinations)
    {
        // The connection is made through the editor, as a user would, and only then does it have a
        // slot and with it an amount control to look up. A null control ends this helper but not
        // the test that called it.
        rig.editor->connectModulation ("macro_control_1", destination);
        rozoz::Value* control = connectionControl (rig, "macro_control_1", destination, "_amount");
        ASSERT_NE (control, nullptr) << destination;
        control->set (amount);
    }
    // The interface hears of the new connections through messages. They are delivered before the
    // macro is turned up, so that nothing pending changes a control while the engine runs.
    drainMessages();
    rig.plugin.getControls().at ("macro_control_1")->set (1.0f);
    runEngine (rig);
}

float monoReadout (SynthesisRig& rig, const std::string& name)
{
    const rozoz::StatusProbe* readout = rig.plugin.getEngine().getModulationReadout (name, false);
    // NaN for a name without a readout makes each later comparison false, so the caller's
    // assertion fails instead of taking a made-up 0 for a value.
    return readout != nullptr ? readout->value()[0] : std::numeric_limits<float>::quiet_NaN();
}
} // namespace

TEST (LumaroUnisonViewers, WhileAnimatedThePicturesFollowTheEnginesModulatedValues)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (0);
    // The oscillator is switched on first, as a panel that is off would draw its pictures in their
    // idle state.
    osc.getOnButton()->setToggleState (true, juce::sendNotificationSync);
    const struct
    {
        const char* suffix;
        double knob;
    } knobs[] = { { "_unison_voices", 4.0 }, { "_wave_frame", 20.0 },       { "_unison_detune", 2.0 },
                  { "_detune_power", 0.0 },  { "_distortion_amount", 1.0 }, { "_spectral_morph_amount", 0.0 } };
    for (const auto& k : knobs)
    {
        ASSERT_NE (osc.getSlider (k.suffix), nullptr) << k.suffix;
        // The knobs are set with their listeners told at once, so the controls hold the same
        // values before the engine runs. Power 0 gives even spacing, and amounts 0 and 1 put the
        // morph and distortion rows at the two ends, which makes them usable as rulers below.
        osc.getSlider (k.suffix)->setValue (k.knob, juce::sendNotificationSync);
    }
    modulateByMacro (rig, { "osc_1_wave_frame", "osc_1_unison_detune" }, 0.5f);
    const float frame = monoReadout (rig, "osc_1_wave_frame"), detune = monoReadout (rig, "osc_1_unison_detune");
    // If the modulation moved nothing, still and animated pictures would agree and the cases below
    // could not tell one from the other. These two lines demand a clear distance first.
    ASSERT_GT (std::abs (frame - 20.0f), 1.0f) << "the engine moved the frame";
    ASSERT_GT (std::abs (detune - 2.0f), 0.1f) << "the engine moved the detune";

    Wavetable3d& display = *osc.getWavetable3d();
    UnisonViewer& viewer = *osc.getUnisonViewer();
    SpreadVisualizer& spread =
        rig.editor->getFullInterface()->getMasterControls()->getUnison (0)->getVisualizer();
    ASSERT_GT (viewer.getWidth(), 0);
    ASSERT_GT (spread.getWidth(), 0);
    // A picture needs at least one pixel each way, hence the lower bounds of 1.
    juce::Image image (juce::Image::ARGB, std::max (1, display.getWidth()), std::max (1, display.getHeight()), true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);

    // Still frames show the knobs; animated ones where the engine holds
    // the controls.
    const struct
    {
        bool animate;
        // The first case comes back as the third: after an animated frame the still picture has to
        // return to the knob's own values and must not keep the engine's last ones.
        float frame, detune;
    } cases[] = { { false, 20.0f, 2.0f }, { true, frame, detune }, { false, 20.0f, 2.0f } };
    for (const auto& c : cases)
    {
        // Nothing in the knobs changes between the cases, so the display would see no reason to
        // compute again. Marking it dirty forces the new frame.
        display.setDirty();
        display.render (wrapper, c.animate);
        EXPECT_FLOAT_EQ (display.getShownFramePosition(), c.frame) << c.animate;

        // The outermost of four voices at a flat power: the detune's reach.
        viewer.updateBars (c.animate);
        const float w = (float) viewer.getWidth(), h = (float) viewer.getHeight();
        // The last of four voices stands at the full reach, 1 - h / (2w), times a tenth of the
        // detune: a detune of 2 uses a fifth of it. One half pixel, 1 / w in this space, is then
        // taken off.
        EXPECT_NEAR (viewer.getX (3, 0), (1.0f - h / (2.0f * w)) * c.detune * 0.1f - 1.0f / w, 1e-5f) << c.animate;

        // The morph row sits at the left end (amount 0), the distortion row
        // at the right end (amount 1), the frame row at frame / 256 between.
        ASSERT_TRUE (spread.updateBars (c.animate));
        // Bars 16 and 32 begin the morph and distortion rows and mark the two ends here, so the
        // frame row can be checked without knowing the visualizer's width: frame 20 lies 20 / 256
        // of the way from the left end to the right one.
        const float left = spread.getX (16, 0), right = spread.getX (32, 0);
        for (int bar : { 0, 1, 2, 3 })
            EXPECT_NEAR (spread.getX (bar, 0), left + (right - left) * c.frame / 256.0f, 1e-5f) << c.animate << bar;
    }
}

namespace
{
// Sets the stereo switch of the connection from `source` to `destination`
// and runs the engine until its readouts settle again.
void setStereo (SynthesisRig& rig, const char* source, const char* destination, bool stereo)
{
    rozoz::Value* control = connectionControl (rig, source, destination, "_stereo");
    ASSERT_NE (control, nullptr) << destination;
    control->set (stereo ? 1.0f : 0.0f);
    // The switch only takes effect in the engine's next blocks, so the readouts are read after it
    // has run on.
    runEngine (rig);
}

int pixelsOf (const juce::Image& image, juce::Colour colour)
{
    // Only exact matches count, alpha included. The tests use pure, opaque colours for the lines,
    // so a blended edge pixel is not taken for either line.
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
    return count;
}
} // namespace

TEST (LumaroWavetableDisplay, TheRightChannelsLineSplitsFromTheLeftOnlyWhenTheLanesDiffer)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (0);
    osc.getOnButton()->setToggleState (true, juce::sendNotificationSync);
    osc.getSlider ("_wave_frame")->setValue (20.0, juce::sendNotificationSync);
    // A small amount keeps the modulated frame well inside the range around 20. At an end of the
    // range one lane could be held back, and the equal distance to both sides asked for below
    // would be lost.
    modulateByMacro (rig, { "osc_1_wave_frame" }, 0.05f);

    Wavetable3d& display = *osc.getWavetable3d();
    // Primary 1 colours the left channel's line and primary 2 the right one's. The two, the fills
    // and the disabled colour are all different, so counting exact colours tells which line was
    // drawn and which one covered the other.
    const juce::Colour left (0xffff0000), right (0xff0000ff);
    display.setColour (Skin::kWidgetPrimary1, left);
    display.setColour (Skin::kWidgetPrimary2, right);
    display.setColour (Skin::kWidgetSecondary1, juce::Colour (0xff00ff00));
    display.setColour (Skin::kWidgetSecondary2, juce::Colour (0xffffff00));
    const juce::Colour disabled (0xff808080);
    display.setColour (Skin::kWidgetPrimaryDisabled, disabled);
    display.resized();
    ASSERT_GT (display.getWidth(), 0);

    // Which line ends on top shows where they coincide: the right one in
    // the waves, the left one in the spectrum. A stereo connection sets the
    // lanes apart, and then only while the frame animates.
    const struct
    {
        int type;
        bool stereo, animate, apart;
    } cases[] = { { Wavetable3d::k2d, false, true, false },     { Wavetable3d::kSpectrum, false, true, false },
                  { Wavetable3d::k3d, false, true, false },     { Wavetable3d::k3d, true, false, false },
                  { Wavetable3d::k3d, true, true, true },       { Wavetable3d::k2d, true, false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " stereo " << c.stereo << " animate " << c.animate);
        // The stereo switch is set anew for each case, since the connection keeps whatever the
        // case before left.
        setStereo (rig, "macro_control_1", "osc_1_wave_frame", c.stereo);
        display.setRenderType (c.type);
        display.setDirty();
        // The picture is as large as the editor, so that the display fits into it at its own
        // place.
        juce::Image image (juce::Image::ARGB, rig.editor->getWidth(), rig.editor->getHeight(), true);
        {
            juce::Graphics g (image);
            OpenGlWrapper wrapper (g);
            display.render (wrapper, c.animate);
        }

        const float l = display.getShownFramePosition (0), r = display.getShownFramePosition (1);
        float widest = 0.0f;
        // The largest distance between matching points of the two lines, in x or in y. Zero means
        // that they coincide point for point, not only that they look alike.
        for (int i = 0; i < Wavetable3d::kNumPoints; ++i)
            widest = std::max ({ widest, std::abs (display.getLine (0).getXAt (i) - display.getLine (1).getXAt (i)),
                                 std::abs (display.getLine (0).getYAt (i) - display.getLine (1).getYAt (i)) });
        const int leftPixels = pixelsOf (image, left), rightPixels = pixelsOf (image, right);
        if (c.apart)
        {
            EXPECT_GT (l - 20.0f, 1.0f);
            // A stereo connection adds to one lane what it takes from the other: if the left lane
            // stands at 23, the right one has to stand at 17.
            EXPECT_NEAR (l - 20.0f, 20.0f - r, 1e-3f) << "the right lane moves the other way";
            EXPECT_GT (widest, 1.0f);
            EXPECT_GT (leftPixels, 0);
            EXPECT_GT (rightPixels, 0);
            continue;
        }
        // Exact equality is asked for: without stereo, or without animation, both channels have to
        // be worked out from the same value.
        EXPECT_EQ (l, r);
        EXPECT_EQ (widest, 0.0f);
        if (c.type == Wavetable3d::kSpectrum)
        {
            // Where the lines coincide the one drawn last hides the other completely, so a count
            // of zero for one colour gives away the drawing order. The 3D cases only compare
            // positions and points.
            EXPECT_GT (leftPixels, 0);
            EXPECT_EQ (rightPixels, 0);
        }
        else if (c.type == Wavetable3d::k2d)
        {
            EXPECT_EQ (leftPixels, 0);
            EXPECT_GT (rightPixels, 0);
        }
    }

    // Switched off, both lines, apart or not, take the disabled colour.
    display.setActive (false);
    display.setRenderType (Wavetable3d::k3d);
    display.setDirty();
    juce::Image image (juce::Image::ARGB, rig.editor->getWidth(), rig.editor->getHeight(), true);
    {
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        display.render (wrapper, true);
    }
    EXPECT_EQ (pixelsOf (image, left), 0);
    EXPECT_EQ (pixelsOf (image, right), 0);
    EXPECT_GT (pixelsOf (image, disabled), 0);
}

//==============================================================================
namespace
{
// A 16-bit WAV file: `frames` frames of `channels` channels, each sample
// from `shape`.
juce::MemoryBlock wavBytes (int frames, int channels, const std::function<float (int)>& shape)
{
    juce::MemoryBlock bytes;
    {
        // The stream is created raw because the writer takes it over and deletes it. The inner
        // block ends before the bytes are returned: only when the writer goes are the sizes in the
        // WAV header filled in and the stream closed on the memory block.
        auto* out = new juce::MemoryOutputStream (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out, 44100.0, (unsigned int) channels, 16, {}, 0));
        juce::AudioBuffer<float> audio (channels, frames);
        // Each channel gets the same values, so a file with two channels holds the same curve as
        // one with a single channel.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, shape (i));
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return bytes;
}

void putLe (juce::MemoryBlock& b, size_t at, juce::uint32 v, int size)
{
    // Writes the lowest byte first, whatever the machine's own order: 44100 is 0xAC44 and becomes
    // 44 AC 00 00 in four bytes. The block has to hold `at` + `size` bytes already, as this
    // function does not make it longer.
    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*> (b.getData())[at + (size_t) i] = (juce::uint8) (v >> (8 * i));
}

// The plain 44-byte layout (RIFF size at 4, channels at 22, block align at
// 32, data size at 40), 16-bit mono, so damage lands where it is meant.
juce::MemoryBlock plainWav (int frames)
{
    // The block starts out as zeros, so only the fields that differ from zero are written. For 64
    // frames it has 44 + 128 = 172 bytes, with a data size of 128 and a RIFF size of 164, which
    // leaves out the first 8 bytes.
    juce::MemoryBlock b ((size_t) (44 + 2 * frames), true);
    std::memcpy (b.getData(), "RIFF....WAVEfmt ", 16);
    std::memcpy (static_cast<char*> (b.getData()) + 36, "data", 4);
    putLe (b, 4, (juce::uint32) (36 + 2 * frames), 4);
    putLe (b, 16, 16, 4);
    // Format 1 is plain PCM. The fields after it must agree with each other: one channel of 16
    // bits makes a frame of 2 bytes, and 44100 frames a second make 88200 bytes a second.
    putLe (b, 20, 1, 2);
    putLe (b, 22, 1, 2);
    putLe (b, 24, 44100, 4);
    putLe (b, 28, 88200, 4);
    putLe (b, 32, 2, 2);
    putLe (b, 34, 16, 2);
    putLe (b, 40, (juce::uint32) (2 * frames), 4);
    // The samples alternate between 8000 and 0, about 0.24 and 0 of full scale, so a file that was
    // read has a sound in it and not silence.
    for (int i = 0; i < frames; ++i)
        putLe (b, (size_t) (44 + 2 * i), (juce::uint32) (i % 2 == 0 ? 8000 : 0), 2);
    return b;
}
} // namespace

TEST (LumaroSampleSection, ADroppedFileShowsItsWaveAndNameAndCraftedFilesChangeNothing)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    ASSERT_NE (section.getSample(), nullptr);
    brimvale::test::TemporaryFolder temp;

    // A falling ramp: the first column's peak is near 1, the last near -1.
    const int frames = 25600;
    const juce::File ramp = temp.folder.getChildFile ("Falling Ramp.wav");
    // The ramp falls evenly from 0.9 to nearly -0.9 and has no flat part, so each column of the
    // picture has a value of its own, and the places of the first and the last column are known
    // exactly.
    const auto rampBytes = wavBytes (frames, 1, [] (int i) { return 0.9f - 1.8f * (float) i / 25600.0f; });
    ASSERT_TRUE (ramp.replaceWithData (rampBytes.getData(), rampBytes.getSize()));
    section.getViewer().filesDropped ({ ramp.getFullPathName() }, 10, 10);
    EXPECT_EQ (section.getSelector().getText(), "Falling Ramp");
    EXPECT_EQ (section.getSample()->getName(), "Falling Ramp");
    EXPECT_EQ (section.getSample()->getLength(), frames);
    const float h = (float) section.getViewer().getHeight();
    ASSERT_GT (h, 10.0f);
    // A value v stands v times half the height from the middle. The bottom line mirrors the top
    // one instead of following the lowest samples: in the first column, where all samples are near
    // 0.9, it lies 0.9 below the middle.
    EXPECT_NEAR (section.getViewer().getTop().getYAt (0), h / 2 - 0.9f * h / 2, 0.01f * h);
    EXPECT_NEAR (section.getViewer().getBottom().getYAt (0), h / 2 + 0.9f * h / 2, 0.01f * h);
    // 25600 frames over 256 columns are 100 frames each. The last column begins at frame 25500
    // with 0.9 - 1.8 x 25500 / 25600, about -0.89, so the top line has crossed to the lower half
    // there.
    EXPECT_NEAR (section.getViewer().getTop().getYAt (255), h / 2 + 0.89f * h / 2, 0.01f * h);
    // The ramp falls all the way, so the y of the top line has to grow from each column to the
    // next; two columns showing the same frames, or in the wrong order, would break this.
    for (int i = 1; i < SampleViewer::kResolution; ++i)
        ASSERT_GT (section.getViewer().getTop().getYAt (i), section.getViewer().getTop().getYAt (i - 1));
    {
        // The band shows in the editor.
        const auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);
        const auto area = rig.editor->getLocalArea (&section.getViewer(), section.getViewer().getLocalBounds());
        std::set<juce::uint32> colours;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 4u) << "the waveform draws";
    }

    // The samples are copied out, as a later load replaces the storage they are read from.
    const std::vector<float> before (section.getSample()->getChannel (0), section.getSample()->getChannel (0) + frames);
    // The length is compared before the values, and the chain stops at the first difference. This
    // order matters: comparing 25600 values with a shorter recording would read past its end.
    auto sampleUnchanged = [&] {
        return section.getSample()->getName() == "Falling Ramp" && section.getSample()->getLength() == frames
               && std::equal (before.begin(), before.end(), section.getSample()->getChannel (0));
    };

    // Headers that lie: a RIFF size of 4 GiB, a data chunk of "negative"
    // length, 65535 channels, a format chunk longer than the file, no data.
    struct Hostile
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
    };
    // The damage is done to copies of this small, well-formed file, so each case differs from a
    // readable file in one respect only.
    const auto probe = plainWav (64);
    const Hostile hostile[] = {
        { "huge header", [] (juce::MemoryBlock& b) { putLe (b, 4, 0xffffffffu, 4); putLe (b, 16, 0x7ffffff0u, 4); } },
        { "negative chunk", [] (juce::MemoryBlock& b) { putLe (b, 40, 0x80000000u, 4); } },
        { "65535 channels", [] (juce::MemoryBlock& b) { putLe (b, 22, 65535u, 2); putLe (b, 32, 65535u * 2u, 2); } },
        { "truncated", [] (juce::MemoryBlock& b) { b.setSize (30); } },
        { "no data", [] (juce::MemoryBlock& b) { b.setSize (44); putLe (b, 40, 0u, 4); } },
        { "not audio", [] (juce::MemoryBlock& b) { b.fillWith (0x41); } },
    };
    {
        // The undamaged layout reads (so the damage is what refuses).
        const juce::File file = temp.folder.getChildFile ("plain.wav");
        ASSERT_TRUE (file.replaceWithData (probe.getData(), probe.getSize()));
        // An empty string means that the load went well; a text is the reason why it did not. All
        // loads in this section answer in this way.
        EXPECT_TRUE (section.loadFromFile (file).isEmpty());
        EXPECT_EQ (section.getSample()->getLength(), 64);
        section.getViewer().filesDropped ({ ramp.getFullPathName() }, 10, 10);
        ASSERT_EQ (section.getSample()->getName(), "Falling Ramp");
    }
    for (const Hostile& h : hostile)
    {
        juce::MemoryBlock bytes (probe);
        h.damage (bytes);
        const juce::File file = temp.folder.getChildFile (juce::String (h.name) + ".wav");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // Two readings around the load catch a buffer sized by what the header claims. The
        // allowance of 256 MiB lies far above what a file of 172 bytes needs and far below what
        // the claimed sizes would ask for.
        const long long peakBefore = peakResidentBytes();
        section.loadFromFile (file);
        if (juce::String (h.name) == "65535 channels" || juce::String (h.name) == "huge header")
            EXPECT_LT (peakResidentBytes() - peakBefore, 256ll << 20)
                << h.name << " is refused or read without a giant allocation";
        if (juce::String (h.name) == "65535 channels" || juce::String (h.name) == "not audio"
            || juce::String (h.name) == "truncated")
            EXPECT_TRUE (sampleUnchanged()) << h.name << " is refused";
        if (! sampleUnchanged())
        {
            // A lying header may still hold a readable sound; it never
            // stands in for what it claims.
            EXPECT_LE (section.getSample()->getLength(), (int) bytes.getSize() / 2) << h.name;
            for (int i = 0; i < section.getSample()->getLength(); ++i)
                ASSERT_TRUE (std::isfinite (section.getSample()->getChannel (0)[i])) << h.name;
            // A case that did load a sound has replaced the ramp. Dropping the ramp again gives
            // the next case the same state to be measured against.
            section.getViewer().filesDropped ({ ramp.getFullPathName() }, 10, 10);
        }
        else
        {
            EXPECT_EQ (section.getSelector().getText(), "Falling Ramp") << h.name;
        }
    }
    EXPECT_FALSE (section.loadFromFile (temp.folder.getChildFile ("missing.wav")).isEmpty());
    EXPECT_FALSE (section.loadFromFile (temp.folder).isEmpty()) << "a folder is no sample";
    EXPECT_TRUE (sampleUnchanged());

    // The sampler's routing shows in both filters' SMP toggles.
    section.setDestination (2);
    EXPECT_TRUE (rig.filter (0).getInputButton (3)->getToggleState());
    EXPECT_TRUE (rig.filter (1).getInputButton (3)->getToggleState());
    rig.toggle (rig.filter (0).getInputButton (3));
    EXPECT_EQ (section.getDestinationText(), "FILTER 2");
    EXPECT_EQ (rig.control ("sample_destination"), 1.0f);
}

// The typed-entry shares each text knob carries: the whole width and 0.7 of
// the height on the sample's and the oscillator's pitch and unison knobs,
// twice the width and the whole height on an amount knob, 0.9 and 0.35 on
// any other.
TEST (LumaroSampleSection, TextKnobsCarryTheirTypedEntryShares)
{
    SynthesisRig rig;
    const auto& sample = rig.page().getSampleSection()->getAllSliders();
    const auto& osc = rig.osc (0).getAllSliders();
    // The amount knob is built on its own, as it is no member of either panel's slider list; its
    // shares do not depend on where it lies.
    ModulationAmountKnob amount ("modulation_1_amount", 0);
    struct Case
    {
        const SynthSlider* slider;
        float width, height;
    };
    const Case cases[] = {
        { sample.at ("sample_transpose"), 1.0f, 0.7f },   { sample.at ("sample_tune"), 1.0f, 0.7f },
        { osc.at ("osc_1_transpose"), 1.0f, 0.7f },       { osc.at ("osc_1_tune"), 1.0f, 0.7f },
        { osc.at ("osc_1_unison_voices"), 1.0f, 0.7f },   { osc.at ("osc_1_detune_power"), 1.0f, 0.7f },
        { &amount, 2.0f, 1.0f },                          { sample.at ("sample_level"), 0.9f, 0.35f },
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ (c.slider->getTextEntryWidthPercent(), c.width) << c.slider->getName();
        EXPECT_FLOAT_EQ (c.slider->getTextEntryHeightPercent(), c.height) << c.slider->getName();
    }
}

TEST (LumaroSampleSection, LongFilesLoadInsteadOfBeingRefused)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    ASSERT_NE (section.getSample(), nullptr);
    brimvale::test::TemporaryFolder temp;
    // 2 000 000 stereo frames (45 s at 44.1 kHz) and 3 600 000 mono ones:
    // ordinary recordings, far below the 17 640 000 frames a file is cut to.
    struct Case
    {
        const char* name;
        int frames, channels;
    };
    // The two cases exercise different limits: the stereo file has fewer frames but 8 000 000
    // bytes of samples, the mono one more frames but 7 200 000 bytes.
    for (const Case c : { Case { "Long Stereo", 2000000, 2 }, Case { "Long Mono", 3600000, 1 } })
    {
        const juce::File file = temp.folder.getChildFile (juce::String (c.name) + ".wav");
        const auto bytes = wavBytes (c.frames, c.channels, [] (int i) { return (float) (i % 100) / 200.0f + 0.1f; });
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (section.loadFromFile (file), juce::String()) << c.name;
        EXPECT_EQ (section.getSample()->getName(), c.name);
        EXPECT_EQ (section.getSelector().getText(), c.name);
        EXPECT_GT (section.getSample()->getLength(), 0) << c.name;
    }
}

TEST (LumaroSampleSection, TheBandIsRoundedAtTheBottomOnlyAndDrawnWithTwoPixelLines)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    brimvale::test::TemporaryFolder temp;
    const juce::File tone = temp.folder.getChildFile ("Tone.wav");
    const auto bytes = wavBytes (25600, 1, [] (int i) { return 0.8f * std::sin (0.01f * (float) i); });
    ASSERT_TRUE (tone.replaceWithData (bytes.getData(), bytes.getSize()));
    SampleViewer& viewer = section.getViewer();
    viewer.filesDropped ({ tone.getFullPathName() }, 10, 10);
    // Confirms that the drop was loaded before the picture is judged; the viewer draws its band
    // only for a recording it has.
    ASSERT_EQ (section.getSample()->getLength(), 25600);
    EXPECT_EQ (viewer.getTop().getLineWidth(), 2.0f);
    EXPECT_EQ (viewer.getBottom().getLineWidth(), 2.0f);
    ASSERT_NE (viewer.getCorners(), nullptr);

    // The bottom corners take the colour around the viewer, the top ones
    // keep the viewer's own.
    const auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);
    const auto area = rig.editor->getLocalArea (&viewer, viewer.getLocalBounds());
    // Compares two points of the picture with a total difference of up to 4 over the three colour
    // channels, so that rounding in the blending does not count as another colour.
    auto same = [&] (juce::Point<int> a, juce::Point<int> b) {
        const juce::Colour c = image.getPixelAt (a.x, a.y), d = image.getPixelAt (b.x, b.y);
        return std::abs (c.getRed() - d.getRed()) + std::abs (c.getGreen() - d.getGreen())
                   + std::abs (c.getBlue() - d.getBlue())
               <= 4;
    };
    // The first point lies just inside the top edge, away from the corner and above the wave, and
    // shows the viewer's own ground. The second lies one pixel below the viewer and shows what
    // surrounds it.
    const juce::Point<int> inside (area.getX() + 12, area.getY() + 1);
    const juce::Point<int> below (area.getX() + 12, area.getBottom() + 1);
    // Should the two grounds look alike, a rounded corner could not be told from a square one and
    // all four checks below would pass without meaning.
    ASSERT_FALSE (same (inside, below));
    EXPECT_TRUE (same ({ area.getX(), area.getBottom() - 1 }, below));
    EXPECT_TRUE (same ({ area.getRight() - 1, area.getBottom() - 1 }, below));
    EXPECT_TRUE (same ({ area.getX(), area.getY() }, inside)) << "the top corners stay square";
    EXPECT_TRUE (same ({ area.getRight() - 1, area.getY() }, inside));
}

// A file held over the viewer veils it; dropping the file ends the drag
// without a drag exit, and the veil goes with it.
TEST (LumaroSampleSection, ADroppedFileLiftsTheVeilOfItsDrag)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    brimvale::test::TemporaryFolder temp;
    const juce::File tone = temp.folder.getChildFile ("Tone.wav");
    const auto bytes = wavBytes (2560, 1, [] (int i) { return 0.8f * std::sin (0.01f * (float) i); });
    ASSERT_TRUE (tone.replaceWithData (bytes.getData(), bytes.getSize()));
    SampleViewer& viewer = section.getViewer();
    const juce::StringArray files { tone.getFullPathName() };
    viewer.fileDragEnter (files, 10, 10);
    EXPECT_TRUE (viewer.isFileDraggedOver());
    viewer.fileDragExit (files);
    EXPECT_FALSE (viewer.isFileDraggedOver());
    viewer.fileDragEnter (files, 10, 10);
    // The second drag is ended by the drop alone. The length is checked before the veil, so that a
    // veil that went because nothing was loaded is not counted as success.
    viewer.filesDropped (files, 10, 10);
    ASSERT_EQ (section.getSample()->getLength(), 2560);
    EXPECT_FALSE (viewer.isFileDraggedOver());
}

TEST (LumaroSampleSection, ThePlaybackHighlightFollowsThePlayingPosition)
{
    // The engine's readout reaches the section's viewer, and a playing note
    // moves it: cycle number plus 0.9 times the position.
    {
        SynthesisRig rig;
        SampleViewer& viewer = rig.page().getSampleSection()->getViewer();
        ASSERT_NE (viewer.getPhaseOutput(), nullptr);
        EXPECT_EQ (viewer.getPhaseOutput(), rig.plugin.getEngine().getStatusOutput ("sample_phase"));
        // The sampler's control is set directly and the note reaches the first block only; the
        // MIDI buffer is emptied inside the loop, or each of the 32 blocks would start the note
        // again.
        rig.plugin.getControls().at ("sample_on")->set (1.0f);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        juce::AudioBuffer<float> buffer (2, 32);
        for (int i = 0; i < 32; ++i)
        {
            buffer.clear();
            rig.plugin.processBlock (buffer, midi);
            midi.clear();
        }
        const float p = viewer.getPhaseOutput()->value()[0];
        // The readout packs two things into one number: the whole part counts the cycles and the
        // rest is 0.9 times the position. Halfway through the first cycle it reads 1.45. Because
        // of the 0.9 the rest stays below 1, so the end of one cycle is never taken for the start
        // of the next.
        EXPECT_GE (p, 1.0f);
        EXPECT_GT (p - std::floor (p), 0.0f) << "the voice has moved into the sample";
        EXPECT_LE (p - std::floor (p), 0.9f + 1e-4f);
    }

    // A bench viewer fed positions by hand: lit where the position passed,
    // dark ahead of it, faded per frame once no voice plays.
    SynthSection section ("bench");
    SampleViewer viewer;
    EXPECT_EQ (viewer.getSampleName(), "") << "no recording, no name";
    section.addAndMakeVisible (viewer);
    section.setBounds (0, 0, 256, 60);
    viewer.setBounds (0, 0, 256, 60);
    rozoz::Output source;
    // The probe is built on an output only because it needs one; the loop below stores the
    // positions into it directly, so no engine runs here and each frame's light follows from the
    // table alone.
    rozoz::StatusProbe probe (&source);
    viewer.setPhaseOutput (&probe);
    OpenGlLineRenderer& top = viewer.getTop();
    auto at = [] (float position) { return 1.0f + 0.9f * position; };
    const struct
    {
        float readout;
        float litUpTo;    // every point from 0.25 of the way up to here is lit
        float fade;       // what the light at the 0.4 point was multiplied by
    } frames[] = {
        { at (0.25f), 0.0f, 0.0f },                                   // the first frame only finds where it is
        { at (0.5f), 0.5f, 0.0f },                                    // the stretch passed lights up
        { at (0.5f), 0.5f, 1.0f },                                    // a still position keeps its light
        { rozoz::SynthVoiceHandler::kNoVoiceMarker, 0.5f, 0.9f },     // no voice: it fades
        { rozoz::SynthVoiceHandler::kNoVoiceMarker, 0.5f, 0.9f },
    };
    // Point 102 of 0 to 255 lies inside the stretch between 0.25 and 0.5 that lights up, so its
    // light can be followed through all the frames.
    const int probePoint = (int) std::lround (0.4f * (SampleViewer::kResolution - 1));
    float previous = 0.0f;
    for (const auto& f : frames)
    {
        // The position goes into the first two lanes alike, one for each channel.
        probe.store (rozoz::poly_float (f.readout, f.readout, 0.0f, 0.0f));
        viewer.updateHighlight (true);
        const float now = top.getBoostLeft (probePoint);
        if (f.litUpTo > 0.0f)
        {
            // For a position of 0.5 the points 67 to 126 must be lit and those from 130 on dark.
            // The few points around the edge are left open, because it falls between two points,
            // at 127.5.
            for (int i = (int) std::ceil (0.26f * 255.0f); i <= (int) (f.litUpTo * 255.0f) - 1; ++i)
                EXPECT_GT (top.getBoostLeft (i), 0.0f) << f.readout << " point " << i;
            for (int i = (int) std::ceil (f.litUpTo * 255.0f) + 2; i < SampleViewer::kResolution; ++i)
                EXPECT_EQ (top.getBoostLeft (i), 0.0f) << f.readout << " point " << i;
            EXPECT_EQ (viewer.getBottom().getBoostLeft (probePoint), now) << "both edges light together";
        }
        // The light is compared with that of the frame before, so the factor holds whatever the
        // full brightness is. After the two fading frames 0.9 x 0.9 = 0.81 of it is left, which
        // the last check finds above 0.
        if (f.fade > 0.0f)
            EXPECT_FLOAT_EQ (now, previous * f.fade) << f.readout;
        previous = now;
    }
    EXPECT_GT (previous, 0.0f);
}

TEST (LumaroSampleSection, LoadingNeverWaitsForAnAudioThreadThatIsNotRunning)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    rozoz::Sample& sample = *section.getSample();
    brimvale::test::TemporaryFolder temp;
    const juce::File file = temp.folder.getChildFile ("tone.wav");
    const auto bytes = wavBytes (4410, 2, [] (int i) { return std::sin (0.05f * (float) i); });
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // An audio callback that stopped in the middle of a block: its block
    // stays pinned for good. The load still finishes and parks that block.
    const rozoz::Sample::SampleData* held = sample.pinForAudio();
    ASSERT_NE (held, nullptr);
    EXPECT_TRUE (section.loadFromFile (file).isEmpty());
    EXPECT_EQ (sample.getName(), "tone");
    EXPECT_EQ (section.getViewer().getSampleName(), "tone");
    // The block replaced by the load cannot be freed while it is pinned, so it is parked; waiting
    // for its release instead would block the load for good here, as nobody ends the pin.
    EXPECT_EQ (sample.numRetiredBlocks(), 1);
    EXPECT_TRUE (sample.isStereo());
    const int heldLength = held->length;
    EXPECT_TRUE (section.loadFromFile (file).isEmpty()) << "a second load passes the parked block";
    // Three blocks have existed by now: the pinned one, the one from the first load and the
    // current one. The middle one goes at once, and so the count stays at 1 however often a file
    // is loaded during one pin.
    EXPECT_EQ (sample.numRetiredBlocks(), 1) << "the block between, never pinned, is freed";
    EXPECT_EQ (held->length, heldLength) << "the pinned block is still readable";
    // Releasing the pin frees nothing by itself. The next load finds the parked block unused, and
    // the count falls to 0.
    sample.unpinForAudio();
    // With nothing pinned (no audio thread at all) every load is immediate
    // and frees what was parked.
    EXPECT_TRUE (section.loadFromFile (file).isEmpty());
    EXPECT_EQ (sample.numRetiredBlocks(), 0);
}

namespace
{
// `frames` mono 16-bit frames of a falling ramp in the given format.
juce::MemoryBlock encodedRamp (juce::AudioFormat& format, int frames)
{
    juce::MemoryBlock bytes;
    {
        auto* out = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, 44100.0, 1, 16, {}, 0));
        // A format that cannot write this kind of sound returns no writer and leaves the stream to
        // the caller, who has to delete it. The empty block then fails the size check in the test.
        if (writer == nullptr)
        {
            delete out;
            return {};
        }
        juce::AudioBuffer<float> audio (1, frames);
        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, 0.8f - 1.6f * (float) i / (float) frames);
        // The inner block closes the writer before the bytes are returned, as formats finish their
        // headers or last packets only then.
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    return bytes;
}
} // namespace

// The sampler reads its files through the waveform's WAV and FLAC readers:
// only those kinds are taken from a drag, and a file of any other kind (an
// AIFF or Ogg Vorbis file, whatever it is named) loads from no way in,
// file, drop or library entry, and leaves the sound and its name as they
// were.
TEST (LumaroSampleSection, OnlyWavAndFlacFilesLoadAndAnyOtherLeavesTheSound)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    ASSERT_NE (section.getSample(), nullptr);
    SampleViewer& viewer = section.getViewer();
    brimvale::test::TemporaryFolder temp;

    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;
    juce::OggVorbisAudioFormat ogg;
    const struct
    {
        juce::AudioFormat& format;
        const char* file;
        // The first five files bear names that fit their contents. The last two carry AIFF and Ogg
        // Vorbis data under a WAV and a FLAC name, so a decision by the name alone would let them
        // through.
        bool loads;
    } cases[] = {
        { wav, "Ramp.wav", true },       { flac, "Ramp.flac", true },     { aiff, "Ramp.aiff", false },
        { aiff, "Ramp.aif", false },     { ogg, "Ramp.ogg", false },      { aiff, "Aiff inside.wav", false },
        { ogg, "Ogg inside.flac", false },
    };
    const int frames = 4000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto bytes = encodedRamp (c.format, frames);
        ASSERT_GT (bytes.getSize(), 0u);
        const juce::File file = temp.folder.getChildFile (c.file);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // A drag only offers file names, so the question of interest is put for the files whose
        // name tells their kind; the two disguised ones are judged when they are read.
        const bool plainName = ! juce::String (c.file).contains ("inside");
        if (plainName)
            EXPECT_EQ (viewer.isInterestedInFileDrag ({ file.getFullPathName() }), c.loads);

        // A known sound to start from.
        const auto known = wavBytes (64, 1, [] (int) { return 0.25f; });
        const juce::File knownFile = temp.folder.getChildFile ("Known.wav");
        ASSERT_TRUE (knownFile.replaceWithData (known.getData(), known.getSize()));
        ASSERT_TRUE (section.loadFromFile (knownFile).isEmpty());
        ASSERT_EQ (section.getSample()->getLength(), 64);

        viewer.filesDropped ({ file.getFullPathName() }, 10, 10);
        if (c.loads)
        {
            EXPECT_EQ (section.getSample()->getName(), file.getFileNameWithoutExtension().toStdString());
            EXPECT_EQ (section.getSample()->getLength(), frames);
            // The ramp begins at 0.8; the tolerance leaves room for the rounding to 16 bits.
            EXPECT_NEAR (section.getSample()->getChannel (0)[0], 0.8f, 1e-3f);
        }
        else
        {
            EXPECT_EQ (section.getSample()->getName(), "Known") << "dropped";
            EXPECT_EQ (section.getSample()->getLength(), 64) << "dropped";
            EXPECT_EQ (section.getSelector().getText(), "Known") << "dropped";
            // The refusal is asked for once per way in: the drop above, the file load here, and
            // the library entry below, which carries only bytes and a name without any extension
            // to judge by.
            EXPECT_FALSE (section.loadFromFile (file).isEmpty());
            EXPECT_EQ (section.getSample()->getLength(), 64) << "loaded from the file";
            LumaroLibrary::Entry entry;
            entry.name = "Entry";
            entry.audio = bytes;
            EXPECT_FALSE (section.loadLibraryEntry (entry).isEmpty());
            EXPECT_EQ (section.getSample()->getName(), "Known") << "from the library";
            EXPECT_EQ (section.getSample()->getLength(), 64) << "from the library";
        }
    }
}

//==============================================================================
namespace
{
// A synth that notes what the engine had applied whenever processing is
// paused or resumed, and whether a block ran while it was paused.
struct PauseWatchingPlugin : SynthPlugin
{
    void pauseProcessing (bool pause) override
    {
        // The base class acts first and the state is noted afterwards. The event of a pause
        // therefore shows which factor was in force as the sound stopped, and that of a resume
        // which one was in force as it started again.
        SynthPlugin::pauseProcessing (pause);
        events.push_back ({ pause, getEngine().isOversamplingApplied (2, getEngine().getSampleRate()),
                            getEngine().isOversamplingApplied (4, getEngine().getSampleRate()) });
    }
    struct Event
    {
        bool pause, twoApplied, fourApplied;
    };
    std::vector<Event> events;
};
} // namespace

TEST (LumaroAdvancedPage, OversamplingIsAppliedOnceWithTheAudioPaused)
{
    PauseWatchingPlugin plugin;
    plugin.prepareToPlay (48000.0, 64);
    std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
    editor->setSize (1400, 900);
    OversampleSettings& settings = editor->getFullInterface()->getMasterControls()->getOversampleSettings();
    // The choices are powers of two: choice 1 stands for factor 2 and choice 2 for factor 4.
    // Starting at choice 1 gives a known factor to change from, and the events this makes are
    // dropped.
    settings.applyOversampling (1);
    plugin.events.clear();

    // A host thread as the card's host runs it: under the callback lock,
    // skipping suspended blocks.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };
    std::thread host ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            // The lock is taken before the suspended flag is read. In the other order a pause
            // could begin between the question and the block, and the block would run during the
            // change. Skipping by `continue` gives the lock back at the end of each round, so that
            // the message thread can get it.
            const juce::ScopedLock sl (plugin.getCallbackLock());
            if (plugin.isSuspended())
                continue;
            plugin.processBlock (buffer, midi);
            ++blocks;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++nonFinite;
        }
    });
    // Waits until audio is really running, so that the click falls between blocks of a live
    // thread. The check is an EXPECT on purpose: an ASSERT would leave the test while the thread
    // can still be joined, and destroying such a thread ends the program.
    EXPECT_TRUE (waitUntil ([&] { return blocks.load() >= 20; })) << "the host thread stopped";

    settings.getButton (2)->triggerClick();
    drainMessages();
    const int afterFirst = (int) plugin.events.size();
    settings.getButton (2)->triggerClick();
    drainMessages();
    // Blocks have to go on after both clicks, which shows that each pause was followed by a
    // working resume.
    EXPECT_TRUE (waitUntil ([&] { return blocks.load() >= 60; })) << "the host thread stopped";
    stop = true;
    // The thread uses the plugin and the counters by reference, so it has to end before the
    // results are judged with assertions that may return, and before the plugin goes.
    host.join();

    EXPECT_EQ (plugin.getControls().at ("oversampling")->getValue()[0], 2.0f);
    ASSERT_EQ (afterFirst, 2) << "one pause and one resume";
    EXPECT_TRUE (plugin.events[0].pause);
    // With the sound already paused the engine still ran at factor 2, and at the resume it ran at
    // factor 4. The change thus lies wholly between the two, while no block is being processed.
    EXPECT_TRUE (plugin.events[0].twoApplied) << "paused before the change";
    EXPECT_FALSE (plugin.events[1].pause);
    EXPECT_TRUE (plugin.events[1].fourApplied) << "resumed after it";
    // The same choice again turns the sound off under a pause, and the
    // engine keeps the factor it runs.
    ASSERT_EQ ((int) plugin.events.size(), afterFirst + 2);
    EXPECT_TRUE (plugin.events[2].pause && plugin.events[2].fourApplied);
    EXPECT_TRUE (! plugin.events[3].pause && plugin.events[3].fourApplied);
    EXPECT_EQ (nonFinite.load(), 0) << "every block around the change is finite";
    for (int j = 0; j < OversampleSettings::kNumChoices; ++j)
        EXPECT_EQ (settings.getButton (j)->getToggleState(), j == 2);

    // A stored value is truncated before it picks a button.
    plugin.getControls().at ("oversampling")->set (2.7f);
    settings.setAllValues (plugin.getControls());
    EXPECT_TRUE (settings.getButton (2)->getToggleState());
    EXPECT_FALSE (settings.getButton (3)->getToggleState());
    // A value past the four choices, as a preset may store it, picks none
    // of them: the buttons show no factor the control does not hold.
    for (float stored : { 5.0f, -1.0f })
    {
        // The buttons keep the state of the pass before until setAllValues() runs, so the values
        // are stored first and the panel reads them afterwards.
        plugin.getControls().at ("oversampling")->set (stored);
        settings.setAllValues (plugin.getControls());
        for (int j = 0; j < OversampleSettings::kNumChoices; ++j)
            EXPECT_FALSE (settings.getButton (j)->getToggleState()) << stored << ": button " << j;
    }
    editor.reset();
    drainMessages();
}

// The MPE switch writes its control and sets the MIDI manager's MPE flag
// when clicked, and a loaded state reaches the flag through the panel.
TEST (LumaroAdvancedPage, TheMpeSwitchSetsTheMidiManagersFlagWhenClickedAndLoaded)
{
    SynthesisRig rig;
    VoiceSettings& voice = rig.editor->getFullInterface()->getMasterControls()->getVoiceSettings();
    // The switch belongs to the panel, the flag to the MIDI manager that reads the incoming
    // channels. The first loop goes from the button to the flag and the control, the second from a
    // control set behind the panel's back to the button and the flag.
    juce::Button* mpe = voice.getAllButtons().at ("mpe_enabled");
    ASSERT_EQ (mpe->getButtonText(), "MPE ENABLED");
    auto& midi = rig.plugin.getMidiManager();
    ASSERT_FALSE (midi.isMpeEnabled());
    for (const bool on : { true, false })
    {
        rig.click (mpe);
        EXPECT_EQ (mpe->getToggleState(), on);
        EXPECT_EQ (midi.isMpeEnabled(), on);
        EXPECT_EQ (rig.control ("mpe_enabled"), on ? 1.0f : 0.0f);
    }
    for (const float stored : { 1.0f, 0.0f })
    {
        rig.plugin.getControls().at ("mpe_enabled")->set (stored);
        voice.setAllValues (rig.plugin.getControls());
        EXPECT_EQ (mpe->getToggleState(), stored != 0.0f);
        EXPECT_EQ (midi.isMpeEnabled(), stored != 0.0f);
    }
}

// The voice transpose needs five times the drag of the fine tune beside it
// to sweep its range.
TEST (LumaroAdvancedPage, TheTransposeKnobDragsAtAFifthOfTheTunesRate)
{
    SynthesisRig rig;
    VoiceSettings& voice = rig.editor->getFullInterface()->getMasterControls()->getVoiceSettings();
    SynthSlider* tune = voice.getAllSliders().at ("voice_tune");
    SynthSlider* transpose = voice.getAllSliders().at ("voice_transpose");
    // dragShare() gives the part of the range a drag covers. 50 pixels for a quarter make 200
    // pixels for the whole tune range, and 125 pixels for an eighth make 1000 for the transpose,
    // five times as many. The tolerance 0.5 / 96 is half a semitone, as the transpose moves in
    // whole ones.
    EXPECT_NEAR (brimvale::test::dragShare (*tune, 50.0f), 0.25, 0.005);
    EXPECT_NEAR (brimvale::test::dragShare (*transpose, 125.0f), 0.125, 0.5 / 96.0) << "12 of its 96 semitones";
}

TEST (LumaroAdvancedPage, TheHertzSwitchIsStoredAndShowsOnFrequencyKnobsAtOnce)
{
    // The setting lives in the configuration and not in a synth, so it outlasts each rig. It is
    // put to a known value at the start and back again at the end, lest it change the texts other
    // tests compare.
    LoadSave::setConfigValue ("hz_frequency", false);
    {
        SynthesisRig rig;
        DisplaySettings& display = rig.editor->getFullInterface()->getMasterControls()->getDisplaySettings();
        SynthSlider* cutoff = rig.filter (0).getSlider ("_cutoff");
        ASSERT_NE (cutoff, nullptr);
        cutoff->setValue (69.0, juce::dontSendNotification);
        EXPECT_FALSE (cutoff->getTextFromValue (69.0).contains ("Hz"));
        // The selector notifies at once, so the stored setting and the texts of knobs that already
        // exist have changed by the next line. Position 69 is MIDI note A4, 440 Hz.
        display.getFrequencyUnits()->setValue (1.0, juce::sendNotificationSync);
        EXPECT_TRUE (LoadSave::getHzFrequency());
        EXPECT_TRUE (cutoff->getTextFromValue (69.0).contains ("440")) << cutoff->getTextFromValue (69.0);
        EXPECT_TRUE (cutoff->getTextFromValue (69.0).contains ("Hz"));
    }
    {
        // The first editor is gone by now; the new one can only know the choice from the
        // configuration.
        SynthesisRig fresh;
        EXPECT_EQ (fresh.editor->getFullInterface()->getMasterControls()->getDisplaySettings().getFrequencyUnits()->getValue(),
                   1.0)
            << "a new editor starts from the stored setting";
        EXPECT_TRUE (fresh.filter (0).getSlider ("_cutoff")->getTextFromValue (69.0).contains ("Hz"));
        fresh.editor->getFullInterface()->getMasterControls()->getDisplaySettings().getFrequencyUnits()->setValue (
            0.0, juce::sendNotificationSync);
        EXPECT_FALSE (fresh.filter (0).getSlider ("_cutoff")->getTextFromValue (69.0).contains ("Hz"));
    }
    LoadSave::setConfigValue ("hz_frequency", false);
}

// Each editor shows the frequency units its own selector holds: when one
// instance switches to Hz, another one that is moved to a new parent (the
// full-size view, a card) applies its own selector's choice, and its
// selector and its knobs still agree.
TEST (LumaroAdvancedPage, ReparentingAppliesTheSelectorsOwnFrequencyUnits)
{
    LoadSave::setConfigValue ("hz_frequency", false);
    {
        // Both editors exist before the first one changes the unit, so the second still holds its
        // own earlier choice while the stored one is already different.
        SynthesisRig first, second;
        drainMessages();
        auto unitsOf = [] (SynthesisRig& rig) {
            return rig.editor->getFullInterface()->getMasterControls()->getDisplaySettings().getFrequencyUnits();
        };
        unitsOf (first)->setValue (1.0, juce::sendNotificationSync);
        ASSERT_TRUE (LoadSave::getHzFrequency());
        EXPECT_TRUE (first.filter (0).getSlider ("_cutoff")->getTextFromValue (69.0).contains ("Hz"));

        // The view is declared after both rigs and so goes before them. The editor belongs to its
        // rig and is only a guest here, which is why it is taken out again by hand.
        juce::Component view;
        view.setSize (1400, 900);
        view.addAndMakeVisible (*second.editor);
        drainMessages();
        // Moving to a new parent must not read the stored setting, or the knobs would show hertz
        // beside a selector that says otherwise. It must not write it either, as the last check in
        // this block shows.
        EXPECT_EQ (unitsOf (second)->getValue(), 0.0) << "its own choice";
        EXPECT_FALSE (second.filter (0).getSlider ("_cutoff")->getTextFromValue (69.0).contains ("Hz"))
            << "the knobs follow the selector";
        view.removeChildComponent (second.editor.get());
        EXPECT_TRUE (LoadSave::getHzFrequency()) << "the other instance's choice stays stored";
    }
    LoadSave::setConfigValue ("hz_frequency", false);
}

// Outside a synth's editor the oversampling buttons and the MPE switch only
// show their own choice: nothing reaches a synth.
TEST (LumaroAdvancedPage, OutsideAnEditorTheSwitchesOnlyShowTheirChoice)
{
    // The panel has no editor above it, so it finds no synth to pass the choice to. It still has
    // to keep exactly one button lit, going up to the last choice and back to the first.
    OversampleSettings oversample;
    oversample.setSize (200, 300);
    for (const int choice : { 3, 0 })
    {
        oversample.getButton (choice)->triggerClick();
        drainMessages();
        for (int j = 0; j < OversampleSettings::kNumChoices; ++j)
            EXPECT_EQ (oversample.getButton (j)->getToggleState(), j == choice) << choice << ": button " << j;
    }
    VoiceSettings voice;
    voice.setSize (300, 400);
    juce::Button* mpe = voice.getAllButtons().at ("mpe_enabled");
    mpe->triggerClick();
    drainMessages();
    EXPECT_TRUE (mpe->getToggleState());
}

// The page's bottom row lies under the three oscillator rows: the voice
// settings in a first column of 22 % of the width, the oversampling over the
// display settings in a second, the analysis in the rest, all down to the
// bottom. Without a synth there are no oscillator rows and the row starts a
// padding from the top.
TEST (LumaroAdvancedPage, TheSettingsRowLiesUnderTheOscillatorRowsInItsColumns)
{
    // Written as a function of the page and the top of the row, since the same arithmetic has to
    // hold with the oscillator rows above it and without them.
    const auto expectRow = [] (MasterControlsInterface& page, int top) {
        const int W = page.getWidth(), H = page.getHeight();
        // The column is cut to whole pixels: 1200 wide gives 264. The second column starts one
        // padding after the first, the third one padding after the second, and the third takes the
        // rest, so the fractions dropped end up there.
        const int c = (int) ((float) W * 0.22f), pad = (int) page.findValue (Skin::kPadding);
        // The display settings have a fixed height d and sit at the bottom; the oversampling gets
        // what is left above them less one padding. A taller page therefore makes only the
        // oversampling panel grow.
        const int d = (int) ((double) page.findValue (Skin::kKnobSectionHeight) * 1.5
                             + (double) (page.findValue (Skin::kTitleWidth) + page.findValue (Skin::kWidgetMargin)));
        const int x2 = c + pad, x3 = x2 + c + pad;
        EXPECT_EQ (page.getVoiceSettings().getBounds(), juce::Rectangle<int> (0, top, c, H - top));
        EXPECT_EQ (page.getOversampleSettings().getBounds(), juce::Rectangle<int> (x2, top, c, H - top - d - pad));
        EXPECT_EQ (page.getDisplaySettings().getBounds(), juce::Rectangle<int> (x2, H - d, c, d));
        EXPECT_EQ (page.getOutputDisplays().getBounds(), juce::Rectangle<int> (x3, top, W - x3, H - top));
    };
    {
        SynthesisRig rig;
        MasterControlsInterface& page = *rig.editor->getFullInterface()->getMasterControls();
        ASSERT_GT (page.getWidth(), 0);
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_NE (page.getOscillatorAdvanced (i), nullptr);
            EXPECT_EQ (page.getOscillatorAdvanced (i)->getBounds(), rig.osc (i).getBounds()) << i;
        }
        expectRow (page, rig.osc (2).getBottom() + (int) page.findValue (Skin::kLargePadding));
    }
    // Built with empty maps and without a synth, so the page makes no oscillator rows; asking for
    // one gives null.
    MasterControlsInterface bare ({}, {}, false);
    bare.setBounds (0, 0, 1200, 500);
    EXPECT_EQ (bare.getOscillatorAdvanced (0), nullptr);
    expectRow (bare, (int) bare.findValue (Skin::kPadding));
}

// "Default" puts the built-in skin back after a custom one, without a
// dialog; "Custom" with the dialog cancelled changes nothing but the
// selector's value.
TEST (LumaroAdvancedPage, DefaultRestoresTheBuiltInSkinAndACancelledCustomKeepsTheSkin)
{
    brimvale::test::TemporaryFolder temp;
    Skin written;
    written.setColor (Skin::kNone, Skin::kBody, juce::Colour (0xff010203));
    const auto night = temp.folder.getChildFile ("Night.dedoruziz");
    ASSERT_TRUE (written.saveToFile (night));
    std::vector<FileChoiceRequest> asked;
    // The hook takes each request instead of opening a window. A test answers by calling the
    // stored callback with a file; a cancelled dialog is a callback that is never called.
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    {
        SynthesisRig rig;
        FullInterface* full = rig.editor->getFullInterface();
        TextSelector* selector = full->getMasterControls()->getDisplaySettings().getSkinSelector();
        drainMessages();
        // The colour is read from the running interface and not written down, and the line after
        // makes sure that the custom skin's colour is a different one.
        const juce::Colour builtIn = full->getSkin().getColor (Skin::kBody);
        ASSERT_NE (builtIn, juce::Colour (0xff010203));

        selector->setValue (1.0, juce::sendNotificationSync);
        ASSERT_EQ (asked.size(), 1u);
        asked[0].callback (night);
        drainMessages();
        ASSERT_EQ (full->getSkin().getColor (Skin::kBody), juce::Colour (0xff010203));

        selector->setValue (0.0, juce::sendNotificationSync);
        drainMessages();
        // The count still stands at the one request from the custom skin, which shows that the
        // built-in skin was put back without a question.
        EXPECT_EQ (asked.size(), 1u) << "no dialog for the built-in skin";
        EXPECT_EQ (full->getSkin().getColor (Skin::kBody), builtIn);

        selector->setValue (1.0, juce::sendNotificationSync);
        drainMessages(); // the dialog is cancelled: its callback never runs
        EXPECT_EQ (asked.size(), 2u);
        EXPECT_EQ (full->getSkin().getColor (Skin::kBody), builtIn);
        EXPECT_EQ (selector->getValue(), 1.0);
    }
    // The hook refers to the local list of requests, so it has to be removed before that list goes
    // out of scope.
    setFileChoiceHook (nullptr);
}

// A MIDI pitch bend and mod wheel move the interface's wheels to their
// values; only the mod wheel marks the preset modified.
TEST (LumaroMidiWheels, BendAndModWheelReachTheInterfacesWheelsWithTheirValues)
{
    SynthesisRig rig;
    FullInterface* full = rig.editor->getFullInterface();
    SynthSlider* pitch = full->getAllSliders().at ("pitch_wheel");
    SynthSlider* mod = full->getAllSliders().at ("mod_wheel");
    SynthPresetSelector* selector = full->getHeader()->getPresetSelector();
    struct Case
    {
        juce::MidiMessage message;
        SynthSlider* wheel;
        double value;
        bool marks;
    };
    // The bend's 14 bits run from 0 to 16383 and map to -1 and 1. The controller's 7 bits map to 0
    // to 1, so 64 gives 64 / 127, a little over one half.
    const Case cases[] = {
        { juce::MidiMessage::pitchWheel (1, 0), pitch, -1.0, false },
        { juce::MidiMessage::pitchWheel (1, 16383), pitch, 1.0, false },
        { juce::MidiMessage::controllerEvent (1, 1, 64), mod, 64.0 / 127.0, true },
        { juce::MidiMessage::controllerEvent (1, 1, 127), mod, 1.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message.getDescription());
        // The mark is cleared before each message, so a mark found afterwards was set by this one.
        selector->setModified (false);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        midi.addEvent (c.message, 0);
        rig.plugin.processBlock (buffer, midi);
        // processBlock() meets the message on the audio side and the interface follows later.
        // Flushing brings the pending changes to the wheels now.
        rig.plugin.flushPendingChanges();
        EXPECT_NEAR (c.wheel->getValue(), c.value, 1e-6);
        EXPECT_EQ (selector->isModified(), c.marks);
    }
    EXPECT_EQ (rig.control ("pitch_wheel"), 0.0f) << "the wheels' controls are not set by MIDI";
}

// A chosen skin file is applied; a file that is no skin leaves the built-in
// skin applied. The configuration keeps only its own keys: no skin choice
// is stored there.
TEST (LumaroAdvancedPage, LoadingASkinFileAppliesItAndAddsNothingToTheConfiguration)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumaro-skin-choice");
    folder.createDirectory();
    Skin written;
    written.setColor (Skin::kNone, Skin::kBody, juce::Colour (0xff010203));
    const auto good = folder.getChildFile ("Night.dedoruziz");
    ASSERT_TRUE (written.saveToFile (good));
    const auto bad = folder.getChildFile ("Broken.dedoruziz");
    ASSERT_TRUE (bad.replaceWithText ("no skin"));
    // Padded past a megabyte a skin is still one; past 64 MiB (a sparse
    // file) it is no skin, and the skin that was there stays.
    const auto padded = folder.getChildFile ("Padded.dedoruziz");
    // Adds 3 145 728 blanks, which a JSON reader skips, so only the size differs from the good
    // file.
    ASSERT_TRUE (padded.replaceWithText (good.loadFileAsString() + juce::String::repeatedString (" ", 3 << 20)));
    const auto huge = folder.getChildFile ("Huge.dedoruziz");
    ASSERT_TRUE (huge.replaceWithText ("{}"));
    // truncate() lengthens the file to one byte over 64 MiB without writing the contents, so the
    // case costs hardly any disk space or time. 64 MiB + 1 is the smallest size over the limit.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) (juce::int64 (64) << 20) + 1), 0);

    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    {
        SynthesisRig rig;
        FullInterface* full = rig.editor->getFullInterface();
        TextSelector* selector = full->getMasterControls()->getDisplaySettings().getSkinSelector();
        struct Case
        {
            juce::File file;
            juce::uint32 body;
        };
        drainMessages(); // the panels' first notifications have written what they write
        // The key is taken out before the comparison starts, because one left in the configuration
        // from elsewhere would hide a new one of the same value.
        nlohmann::json store = LoadSave::getConfigJson();
        if (store.is_object())
            store.erase ("loaded_skin");
        LoadSave::setConfigJson (store);
        // The order of the files matters. The broken one follows a custom skin and has to lead
        // back to the built-in colour. The oversized one follows the padded skin and must leave
        // that colour standing, so it is treated differently from the broken one.
        for (const auto& c : { Case { good, 0xff010203 }, Case { bad, 0xff4c4f52 }, Case { padded, 0xff010203 },
                               Case { huge, 0xff010203 } })
        {
            const nlohmann::json before = LoadSave::getConfigJson();
            asked.clear();
            // The selector already stands at 1 after the first pass, and setting a slider to the
            // value it has tells nobody. It is moved to 0 silently first, so that each pass is a
            // change that opens the dialog.
            selector->setValue (0.0, juce::dontSendNotification);
            selector->setValue (1.0, juce::sendNotificationSync);
            ASSERT_EQ (asked.size(), 1u);
            EXPECT_EQ (asked[0].title, "Open Skin");
            EXPECT_EQ (asked[0].pattern, "*.dedoruziz");
            asked[0].callback (c.file);
            drainMessages();
            EXPECT_EQ (LoadSave::getConfigJson(), before) << c.file.getFileName();
            EXPECT_EQ (full->getSkin().getColor (Skin::kBody), juce::Colour (c.body)) << c.file.getFileName();
        }
    }
    setFileChoiceHook (nullptr);
    folder.deleteRecursively();
}

//==============================================================================
namespace
{
struct SaveCounter : SaveSection::Listener
{
    void fileSaved (const juce::File& file) override { saved.push_back (file); }
    std::vector<juce::File> saved;
};

// A home folder of the test's own, with or without a documents folder,
// for as long as the object lives.
struct ScopedHome
{
    // Remembers the current HOME, points it at the temporary folder and restores it in the
    // destructor. The folder is a member and is deleted after the destructor's body has run, so
    // HOME never names a folder that is already gone.
    explicit ScopedHome (bool withDocuments)
    {
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        if (withDocuments)
            folder.folder.getChildFile ("Documents").createDirectory();
        ::setenv ("HOME", folder.folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        // An empty text stands for a variable that was not set, and in that case it is removed
        // again rather than left as an empty one.
        if (previous.empty())
            ::unsetenv ("HOME");
        else
            ::setenv ("HOME", previous.c_str(), 1);
    }
    brimvale::test::TemporaryFolder folder;
    std::string previous;
};
} // namespace

// The proposal lies in the user's documents folder; without one the name
// stands in an empty location, never in another folder such as home.
TEST (LumaroSaveDialog, TheProposedFileLiesInTheDocumentsFolderOrInNoFolder)
{
    brimvale::test::TemporaryFolder temp;
    struct HomeFor
    {
        // The initialiser runs before the constructor's body, so it still reads the old HOME
        // before the body replaces it.
        const juce::String before = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        explicit HomeFor (const juce::File& f) { ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1); }
        ~HomeFor() { ::setenv ("HOME", before.toRawUTF8(), 1); }
    };
    SaveSection save ("save");
    save.setFileExtension ("rozoz");
    // The dot in the name is deliberate: the extension has to be added as a whole, giving
    // "a.b.rozoz", and must not replace the "b".
    save.getNameEditor().setText ("a.b", false);

    const juce::File bare = temp.folder.getChildFile ("bare"), usual = temp.folder.getChildFile ("usual");
    ASSERT_TRUE (bare.createDirectory());
    ASSERT_TRUE (usual.getChildFile ("Documents").createDirectory());
    {
        HomeFor home (usual);
        EXPECT_EQ (save.proposedFile().getFullPathName(), usual.getChildFile ("Documents/a.b.rozoz").getFullPathName());
    }
    {
        HomeFor home (bare);
        // Confirms that the changed variable is what the library takes for the home folder;
        // without this the last check could pass because the proposal was made for a different
        // home.
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), bare);
        EXPECT_EQ (save.proposedFile().getFullPathName(), juce::File().getChildFile ("a.b.rozoz").getFullPathName());
        EXPECT_NE (save.proposedFile().getParentDirectory().getFullPathName(), bare.getFullPathName())
            << "no fallback to the home folder";
    }
}

TEST (LumaroSaveDialog, ConfirmingAPresetTakesTheFormBeforeTheFileDialogOpens)
{
    SynthesisRig rig;
    SaveSection& save = *rig.editor->getFullInterface()->getSaveSection();
    SynthBase& synth = rig.plugin;
    SaveCounter counter;
    save.addSaveListener (&counter);
    brimvale::test::TemporaryFolder temp;
    // The synth is given recognisable old values, so that each field can be seen to change when
    // the form is confirmed, and not earlier.
    synth.setPresetName ("Before");
    synth.setAuthor ("Old Author");
    synth.setStyle ("Pad");
    LoadSave::setConfigValue ("author", "Old Author");

    save.setSavePresetMode (true);
    save.setVisible (true);
    EXPECT_EQ (save.getNameEditor().getText(), "Before");
    // The style buttons follow the stored style name: index 3 is "Pad", and index 2, chosen below,
    // is stored as "Keys".
    EXPECT_TRUE (save.getStyleButton (3).getToggleState());
    EXPECT_EQ (save.getBodyBounds().getHeight(), (int) (450.0f * save.getOverlaySizeRatio()));

    // Filtered characters never reach the name.
    save.getNameEditor().setText ({}, false);
    // insertTextAtCaret() passes through the editor's input filter, as typing does, while
    // setText() sets the text as it is. Slash, colon, quotes, star and question mark drop out and
    // the digit stays.
    save.getNameEditor().insertTextAtCaret ("Deep/Bass:\"2\"*?");
    EXPECT_EQ (save.getNameEditor().getText(), "DeepBass2");
    // The blanks, the quotes and the newline are put in to be cleaned up: the preset gets the
    // author and the comments trimmed and without quotes, while the configuration keeps the author
    // trimmed but with the quotes.
    save.getAuthorEditor().setText ("  New \"Author\" ", false);
    save.getCommentsEditor().setText (" \"warm\"\n", false);
    save.getStyleButton (0).setToggleState (true, juce::sendNotificationSync);
    save.getStyleButton (2).setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (save.getStyleButton (0).getToggleState()) << "one style at a time";
    {
        ScopedHome home (true);
        EXPECT_EQ (save.proposedFile().getFileName(), "DeepBass2.rozoz");
    }

    // Confirming stores the form as the file dialog opens; a cancelled
    // dialog leaves it stored and writes nothing.
    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) {
        // Checked inside the hook, as this is the only moment that shows the order: the form has
        // been stored when the request arrives, and not only once a file has been chosen.
        EXPECT_EQ (synth.getPresetName(), "DeepBass2") << "stored before the dialog opens";
        asked.push_back (std::move (request));
    });
    save.saveFromDialog();
    setFileChoiceHook (nullptr);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].mode, 1);
    EXPECT_EQ (asked[0].title, "Save Preset");
    EXPECT_EQ (asked[0].pattern, "*.rozoz");
    EXPECT_FALSE (save.isVisible());
    EXPECT_EQ (synth.getPresetName(), "DeepBass2");
    EXPECT_EQ (synth.getAuthor(), "New Author");
    EXPECT_EQ (synth.getComments(), "warm");
    EXPECT_EQ (synth.getStyle(), "Keys");
    EXPECT_EQ (LoadSave::getAuthor(), "New \"Author\"") << "the configuration keeps the quotes";
    EXPECT_TRUE (counter.saved.empty());

    // A write that fails (the folder cannot be made) tells no listener, so
    // the header's modified mark stays, leaves the library as it was and
    // tells the user.
    SynthPresetSelector& header = *rig.editor->getFullInterface()->getHeader()->getPresetSelector();
    rig.editor->getFullInterface()->markPresetModified();
    const auto presetsBefore = synth.getLibrary().entries (LumaroLibrary::kPresets);
    // A plain file stands where the path wants a folder. No folder can be made below it, so the
    // write fails on any system, also for a user who may write everywhere.
    const juce::File blocker = temp.folder.getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // The text returned is the reason for the failure. The list of entries was copied before, so
    // the sizes can be compared after the call.
    EXPECT_FALSE (save.writeChosenFile (blocker.getChildFile ("sub").getChildFile ("DeepBass2.rozoz")).isEmpty());
    EXPECT_TRUE (counter.saved.empty());
    EXPECT_TRUE (header.isModified()) << "the modified mark stays after a failed write";
    EXPECT_EQ (synth.getLibrary().entries (LumaroLibrary::kPresets).size(), presetsBefore.size())
        << "a preset that was never written stays out of the library";
    const juce::String told = brimvale::test::closeMessageBox ("Save Preset");
    // Without a display there is no window to read the text from, so that part of the check only
    // applies where there is one.
    if (brimvale::test::haveDisplay())
        EXPECT_TRUE (told.contains ("could not be written")) << "the failed save is shown: " << told;

    // The file chosen in the dialog: written with the form, then the listener.
    asked[0].callback (temp.folder.getChildFile ("DeepBass2"));
    const juce::File written = temp.folder.getChildFile ("DeepBass2.rozoz");
    EXPECT_TRUE (written.existsAsFile());
    ASSERT_EQ (counter.saved.size(), 1u);
    EXPECT_EQ (counter.saved[0], written);
    EXPECT_FALSE (header.isModified()) << "a written preset clears the mark";
    // The written preset is the library's current one, its hash the state's.
    LumaroLibrary& library = synth.getLibrary();
    // The index is checked for being valid before it is used to look up the entry.
    ASSERT_TRUE (library.isValidPresetIndex (library.currentPresetIndex));
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets)[(size_t) library.currentPresetIndex].name, "DeepBass2");
    EXPECT_EQ (synth.getStateHash(), hashStateJson (synth.saveToJson()));
    const auto text = written.loadFileAsString();
    EXPECT_TRUE (text.contains ("New Author") && text.contains ("warm") && text.contains ("Keys"));

    // A typed name with another extension never replaces the preset of that
    // name unasked: the write waits for the answer.
    const juce::String before = written.loadFileAsString();
    // An empty answer here means no error, not that the file was written: the name was corrected
    // to one that exists, and the question to the user is still open.
    EXPECT_TRUE (save.writeChosenFile (temp.folder.getChildFile ("DeepBass2.txt")).isEmpty());
    EXPECT_EQ (written.loadFileAsString(), before);
    EXPECT_EQ (counter.saved.size(), 1u);
    // The open question would otherwise stay modal and swallow the steps that follow.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    drainMessages();

    // An empty name saves nothing and leaves the dialog open.
    save.setVisible (true);
    // Blanks alone count as an empty name, as the name is trimmed before it is judged.
    save.getNameEditor().setText ("   ", false);
    save.saveFromDialog();
    EXPECT_TRUE (save.isVisible());
    save.setVisible (false);
}

// "bass.txt" typed in the dialog names "bass" of the dialog's kind; when that
// file exists the user is asked, in preset and in file mode alike: Cancel
// keeps the file as it was, Replace writes it.
TEST (LumaroSaveDialog, ACorrectedNameThatExistsIsReplacedOnlyWhenTheUserSaysSo)
{
    BRIMVALE_NEEDS_DISPLAY ("the question is a window on the desktop");
    SynthesisRig rig;
    SaveSection& save = *rig.editor->getFullInterface()->getSaveSection();
    SaveCounter counter;
    save.addSaveListener (&counter);
    struct Mode
    {
        bool preset;
        const char* kind;
        const char* type;
    };
    for (const Mode mode : { Mode { true, presetFileKind, "Preset" }, Mode { false, wavetableFileKind, "Wavetable" } })
    {
        SCOPED_TRACE (mode.type);
        brimvale::test::TemporaryFolder temp;
        save.setSavePresetMode (mode.preset);
        if (! mode.preset)
        {
            save.setFileExtension (mode.kind);
            save.setFileTypeText (mode.type);
            // The wavetable mode needs data of its own to write, whereas in preset mode the
            // synth's state is written.
            save.setFileData (nlohmann::json { { "name", "bass" }, { "groups", nlohmann::json::array() } });
        }
        const juce::File existing = temp.folder.getChildFile (juce::String ("bass.") + mode.kind);
        ASSERT_TRUE (existing.replaceWithText ("the old file"));
        const size_t toldBefore = counter.saved.size();
        // Cancel comes first, because it has to leave the file exactly as the second pass expects
        // to find it. The check before each answer thus also proves that the cancelled pass wrote
        // nothing.
        for (const char* answer : { "Cancel", "Replace" })
        {
            EXPECT_TRUE (save.writeChosenFile (temp.folder.getChildFile ("bass.txt")).isEmpty());
            EXPECT_EQ (existing.loadFileAsString(), "the old file") << "nothing is written before the answer";
            // The question opens through a message, so the queue is run before the window is
            // looked for on the desktop.
            drainMessages();
            auto* box = brimvale::test::onDesktop<juce::AlertWindow> (juce::String ("Save ") + mode.type);
            ASSERT_NE (box, nullptr);
            EXPECT_TRUE (box->getDescription().contains (existing.getFileName() + "\" exists already"));
            juce::TextButton* button = brimvale::test::buttonNamed (*box, answer);
            ASSERT_NE (button, nullptr) << answer;
            button->triggerClick();
            drainMessages();
            EXPECT_EQ (brimvale::test::onDesktop<juce::AlertWindow> (juce::String ("Save ") + mode.type), nullptr);
        }
        EXPECT_NE (existing.loadFileAsString(), "the old file") << "replaced after Replace";
        // The name as typed must not appear on the disk next to the corrected one.
        EXPECT_FALSE (temp.folder.getChildFile ("bass.txt").exists());
        if (mode.preset)
        {
            EXPECT_TRUE (nlohmann::json::parse (existing.loadFileAsString().toStdString()).is_object());
            ASSERT_EQ (counter.saved.size(), toldBefore + 1) << "told once, after the write";
            EXPECT_EQ (counter.saved.back(), existing);
        }
        else
        {
            EXPECT_TRUE (nlohmann::json::parse (existing.loadFileAsString().toStdString()).contains ("groups"));
            // Listeners hear of saved presets only, so writing a table leaves the count where it
            // was.
            EXPECT_EQ (counter.saved.size(), toldBefore);
        }
    }
    save.setSavePresetMode (true);
}

// What is typed into the dialog's boxes is in their pictures at the next
// frame, with no pointer over them: each key, and a text set from elsewhere,
// redraws the box as it now is.
TEST (LumaroSaveDialog, TypedTextShowsInTheBoxesBeforeThePointerMoves)
{
    SynthesisRig rig;
    SaveSection& save = *rig.editor->getFullInterface()->getSaveSection();
    save.setSavePresetMode (true);
    save.setVisible (true);
    auto render = [&] { return rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f); };
    // Compares only the pixels of the box itself, so that changes elsewhere in the editor, such as
    // a blinking or animated part, do not count.
    auto sameInside = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    struct Box
    {
        OpenGlTextEditor* editor;
        const char* typed;
    };
    for (const Box& box : { Box { dynamic_cast<OpenGlTextEditor*> (&save.getNameEditor()), "Warm/Pad" },
                            Box { dynamic_cast<OpenGlTextEditor*> (&save.getAuthorEditor()), "Ann" },
                            Box { dynamic_cast<OpenGlTextEditor*> (&save.getCommentsEditor()), "soft" } })
    {
        ASSERT_NE (box.editor, nullptr);
        SCOPED_TRACE (box.editor->getName());
        box.editor->setText ({}, false);
        // Setting the text silently does not promise a new picture, so the box is redrawn by hand
        // to start from a truly empty one.
        box.editor->redoImage();
        const auto area = rig.editor->getLocalArea (box.editor, box.editor->getLocalBounds());
        const juce::Image before = render();

        for (const char* c = box.typed; *c != 0; ++c)
            box.editor->keyPressed (juce::KeyPress (*c, juce::ModifierKeys(), (juce::juce_wchar) *c));
        EXPECT_EQ (box.editor->getText(),
                   juce::String (box.typed).removeCharacters (box.editor == &save.getNameEditor() ? "/" : ""));
        const juce::Image typed = render();
        EXPECT_FALSE (sameInside (before, typed, area)) << "the typed text is in the picture";
        // What a pointer over the box would redraw is what shows already.
        box.editor->redoImage();
        EXPECT_TRUE (sameInside (typed, render(), area));

        // A key that removes text, and a text set with a change message.
        box.editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
        const juce::Image erased = render();
        EXPECT_FALSE (sameInside (typed, erased, area));
        box.editor->redoImage();
        EXPECT_TRUE (sameInside (erased, render(), area));
        // With `true` the box also tells its listeners, and this goes through a message, so the
        // queue is run before the snapshot.
        box.editor->setText ("Bright", true);
        drainMessages();
        const juce::Image replaced = render();
        box.editor->redoImage();
        EXPECT_TRUE (sameInside (replaced, render(), area));
    }
    save.setVisible (false);
}

// Return saves from the name and the author fields and starts a new line in
// the comments; a click outside the dialog's body closes it, one on the body
// does not.
TEST (LumaroSaveDialog, ReturnSavesOutsideTheCommentsAndAClickOutsideTheBodyCloses)
{
    SynthesisRig rig;
    SaveSection& save = *rig.editor->getFullInterface()->getSaveSection();
    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    save.setSavePresetMode (true);

    save.setVisible (true);
    save.getNameEditor().setText ("Warm", false);
    juce::TextEditor& comments = save.getCommentsEditor();
    comments.setText ("soft", false);
    comments.moveCaretToEnd();
    // Return is a key of the text in the comments, which have several lines, and must not reach
    // the dialog as a confirmation. The other two fields have one line and pass it on.
    comments.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    drainMessages();
    EXPECT_EQ (comments.getText(), "soft\n");
    EXPECT_TRUE (asked.empty());
    EXPECT_TRUE (save.isVisible());
    for (juce::TextEditor* field : { &save.getNameEditor(), &save.getAuthorEditor() })
    {
        SCOPED_TRACE (field->getName());
        asked.clear();
        // The dialog closed itself on the confirmation of the pass before, so it is opened again,
        // and the name is put back, as the form is filled anew when it is shown.
        save.setVisible (true);
        save.getNameEditor().setText ("Warm", false);
        field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        drainMessages(); // the editor tells its listeners through a message
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].title, "Save Preset");
        EXPECT_FALSE (save.isVisible());
    }
    setFileChoiceHook (nullptr);

    save.setVisible (true);
    const auto body = save.getBodyBounds();
    save.mouseUp (brimvale::test::mouseEvent (save, body.getCentre().toFloat(), body.getCentre().toFloat()));
    EXPECT_TRUE (save.isVisible()) << "a click on the body";
    const juce::Point<float> outside ((float) body.getX() - 5.0f, (float) body.getY() - 5.0f);
    // The point has to be beside the body but still on the dialog, which covers the area around
    // the body; a point off the component would be no click on it at all.
    ASSERT_TRUE (save.getLocalBounds().contains (outside.toInt()));
    save.mouseUp (brimvale::test::mouseEvent (save, outside, outside));
    EXPECT_FALSE (save.isVisible()) << "a click beside it";
}

TEST (LumaroSaveDialog, ATableOrShapeIsWrittenWithItsNameAndLeavesThePresetMark)
{
    SynthesisRig rig;
    SaveSection& save = *rig.editor->getFullInterface()->getSaveSection();
    SaveCounter counter;
    save.addSaveListener (&counter);
    brimvale::test::TemporaryFolder temp;
    // The setup follows the way a panel asks for a file of its own: the mode first, then the kind,
    // its name in the title and the data, and the dialog is shown last, so that it is laid out for
    // the short form.
    save.setSavePresetMode (false);
    save.setFileExtension (wavetableFileKind);
    save.setFileTypeText ("Wavetable");
    save.setFileData (nlohmann::json { { "groups", nlohmann::json::array() } });
    save.setVisible (true);
    EXPECT_EQ (save.getBodyBounds().getHeight(), (int) (204.0f * save.getOverlaySizeRatio()));
    {
        // The overwrite question: 340 x 160 at the size ratio, centred.
        const float r = save.getOverlaySizeRatio();
        const auto question = save.getOverwriteBounds();
        EXPECT_EQ (question.getWidth(), (int) (340.0f * r));
        EXPECT_EQ (question.getHeight(), (int) (160.0f * r));
        EXPECT_EQ (question.getX(), (int) (((float) save.getWidth() - 340.0f * r) * 0.5f));
        EXPECT_EQ (question.getY(), (int) (((float) save.getHeight() - 160.0f * r) * 0.5f));
        EXPECT_TRUE (save.getBodyBounds().contains (question.getCentre()));
    }
    EXPECT_FALSE (save.getCommentsEditor().isVisible());
    EXPECT_FALSE (save.getStyleButton (0).isVisible());
    save.getNameEditor().setText ("Glass", false);
    save.getAuthorEditor().setText (" Me ", false);
    // A recognisable author is stored first. The form's author "Me" goes into the table's data
    // only, and the stored one has to stay for the next preset.
    LoadSave::setConfigValue ("author", "Preset Author");
    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    save.saveFromDialog();
    setFileChoiceHook (nullptr);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Save Wavetable");
    // The name and the author are put into the data at the moment of confirming, before a file is
    // chosen, so the data written later already carries them.
    EXPECT_EQ (save.getFileData()["name"], "Glass") << "taken on confirm";
    EXPECT_EQ (save.getFileData()["author"], "Me");
    EXPECT_EQ (LoadSave::getAuthor(), "Preset Author") << "only a preset's author is kept for next time";
    // A table written is no preset saved: the preset's modified mark stays.
    rig.editor->getFullInterface()->markPresetModified();
    // The hook has been removed, so the file is written directly here in place of a user choosing
    // it. The name without an extension gets the wavetable kind.
    EXPECT_TRUE (save.writeChosenFile (temp.folder.getChildFile ("Glass")).isEmpty());
    const auto data = nlohmann::json::parse (
        temp.folder.getChildFile (juce::String ("Glass.") + wavetableFileKind).loadFileAsString().toStdString());
    EXPECT_EQ (data["name"], "Glass");
    EXPECT_EQ (data["author"], "Me");
    EXPECT_TRUE (data.contains ("groups"));
    EXPECT_TRUE (counter.saved.empty());
    EXPECT_TRUE (rig.editor->getFullInterface()->getHeader()->getPresetSelector()->isModified());
    save.setVisible (false);
    save.setSavePresetMode (true);
}

//==============================================================================
TEST (LumaroWavetableWav, ATableExportedAndImportedKeepsItsFramesAndName)
{
    // The table is written to a file and read into a second creator with a table of its own, so
    // nothing can be carried over except through the file.
    rozoz::Wavetable table (kMaxWavetableFrames), back (kMaxWavetableFrames);
    WavetableCreator creator (&table), imported (&back);
    creator.initWithPresetShapes();
    creator.render();
    brimvale::test::TemporaryFolder temp;
    const juce::File file = temp.folder.getChildFile ("Shapes Sweep.wav");
    ASSERT_TRUE (wavetableWav::write (creator, file).isEmpty());

    // The file: 16-bit mono at 88.2 kHz, 256 frames, the chunk's text.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (wavetableWav::readClmText (bytes.getData(), bytes.getSize()), wavetableWav::clmText());
    {
        // The "clm " body: the 35 characters and a zero byte, 36 in all.
        const auto* p = static_cast<const char*> (bytes.getData());
        // A RIFF file starts with 12 bytes of header; chunks follow, each with a 4-byte name, a
        // 4-byte length and the contents. A chunk of odd length is followed by one filling byte,
        // which `length & 1` adds to the step.
        size_t at = 12;
        while (at + 8 <= bytes.getSize() && std::memcmp (p + at, "clm ", 4) != 0)
        {
            const size_t length = juce::ByteOrder::littleEndianInt (p + at + 4);
            at += 8 + length + (length & 1);
        }
        // The chunk must fit before its bytes are read below; a scan that found nothing ends near
        // the end of the file and stops here.
        ASSERT_LE (at + 8 + 36, bytes.getSize());
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (p + at + 4), 36u);
        EXPECT_EQ (std::string (p + at + 8, 35), "<!>2048 20000000 wavetable (lumaro)");
        EXPECT_EQ (p[at + 8 + 35], '\0');
        // The RIFF size leaves out the first 8 bytes. It has to include the added text chunk, or
        // readers going by this size would stop before the end of the file.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (p + 4), (juce::uint32) bytes.getSize() - 8);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 88200.0);
    // 256 frames of 2048 samples make 524 288 samples in one channel.
    ASSERT_EQ (reader->lengthInSamples, (juce::int64) 256 * 2048);
    juce::AudioBuffer<float> read (1, 256 * 2048);
    reader->read (&read, 0, 256 * 2048, 0, true, false);
    std::vector<float> expected ((size_t) 256 * 2048);
    creator.renderForExport (expected.data());
    float worst = 0.0f, peak = 0.0f;
    for (int i = 0; i < 256 * 2048; ++i)
    {
        worst = std::max (worst, std::abs (read.getSample (0, i) - expected[(size_t) i]));
        peak = std::max (peak, std::abs (expected[(size_t) i]));
    }
    // One step of 16 bits is 1 / 32768. One and a half steps allow for the rounding and for the
    // slightly different scales of writing and reading.
    EXPECT_LE (worst, 1.5f / 32768.0f) << "every one of the 256 frames within 16-bit error";
    EXPECT_NEAR (peak, 1.0f, 1e-6f) << "the largest peak at full scale";

    // Imported again: the name, no author, and the table's ends are the
    // exported first and last frames.
    ASSERT_TRUE (wavetableWav::import (imported, file.getFileNameWithoutExtension(), file.createInputStream(), 1));
    imported.render();
    EXPECT_EQ (imported.getName(), "Shapes Sweep");
    EXPECT_EQ (imported.getAuthor(), "");
    const auto& data = back.currentBlock();
    ASSERT_EQ (data.frame_count, kMaxWavetableFrames);
    // Both cycles are divided by their own peaks before they are compared, so a difference in
    // level does not count and a difference in shape does. The lower bound of 1e-9 keeps a silent
    // frame from causing a division by zero.
    auto frameError = [&] (int storedFrame, int exportedFrame) {
        // The import normalises; compare shapes at the same scale.
        const float* got = data.frames[(size_t) storedFrame].cycle;
        const float* want = expected.data() + (size_t) exportedFrame * 2048;
        float gotPeak = 0.0f, wantPeak = 0.0f;
        for (int k = 0; k < 2048; ++k)
        {
            gotPeak = std::max (gotPeak, std::abs (got[k]));
            wantPeak = std::max (wantPeak, std::abs (want[k]));
        }
        float e = 0.0f;
        for (int k = 0; k < 2048; ++k)
            e = std::max (e, std::abs (got[k] / std::max (gotPeak, 1e-9f) - want[k] / std::max (wantPeak, 1e-9f)));
        return e;
    };
    EXPECT_LT (frameError (0, 0), 0.01f);
    // The table has one more frame than the file: stored frame 256 is the last one and is compared
    // with exported frame 255, also the last one.
    EXPECT_LT (frameError (256, 255), 0.01f);

    // The display's flat view of the imported table draws its frame 0.
    SynthSection section ("bench");
    SynthSlider frame ("osc_1_wave_frame");
    frame.setRange (0.0, 256.0);
    Wavetable3d display (0);
    section.addAndMakeVisible (display);
    section.setBounds (0, 0, 400, 200);
    display.setBounds (0, 0, 400, 200);
    display.setWavetable (&back);
    display.setFrameSlider (&frame);
    display.setRenderType (Wavetable3d::k2d);
    display.needsRedraw();
    display.setLinePoints();
    EXPECT_EQ (display.getFrameIndex(), 0);
    float lineError = 0.0f;
    // Point k belongs to sample k - 1, as in the display tests above, and a sample of 1 stands for
    // 50 pixels at this height of 200. The tolerance of 2 pixels is in screen units.
    for (int k = 1; k <= 2048; k += 61)
        lineError = std::max (lineError, std::abs (display.getLine().getYAt (k) - (100.0f - 50.0f * data.frames[0].cycle[k - 1])));
    EXPECT_LT (lineError, 2.0f);

    // The chunk's words.
    struct Clm
    {
        const char* text;
        int fade;
        const char* author;
    };
    // The text counts only if it begins with "<!>", a number, a single blank and a flag word. A
    // first flag digit of 1 gives fade style 2 and a 0 gives 1; anything that breaks the form,
    // such as two blanks or no mark, falls back to 3 and names no author. The author is the part
    // in square brackets.
    for (const Clm& c : { Clm { "<!>2048 10000000 [Ada] x", 2, "Ada" }, Clm { "<!>2048 0", 1, "" },
                          Clm { "<!>2048", 3, "" }, Clm { "2048 10000000 [Ada]", 3, "" }, Clm { "", 3, "" },
                          Clm { "<!>2048  10000000", 3, "" }, Clm { "<!>1 0 [Bo]", 1, "Bo" } })
    {
        EXPECT_EQ (wavetableWav::fadeStyleFor (c.text), c.fade) << c.text;
        EXPECT_EQ (wavetableWav::authorFor (c.text), c.author) << c.text;
    }
    // An odd-length chunk before the text is skipped by its length; a chunk
    // claiming more than the file holds ends the scan.
    juce::MemoryBlock odd;
    {
        juce::MemoryOutputStream out (odd, false);
        out.write ("RIFF", 4);
        // The size adds up the parts after it: 4 for "WAVE", 8 and 3 for the junk chunk, 8 and 5
        // for the text chunk. No filling byte follows the three odd bytes, so the text chunk
        // begins right behind them, at byte 23.
        out.writeInt (4 + 8 + 3 + 8 + 5);
        out.write ("WAVEjunk", 8);
        out.writeInt (3);
        out.write ("abc", 3);
        out.write ("clm ", 4);
        out.writeInt (5);
        out.write ("<!>12", 5);
    }
    EXPECT_EQ (wavetableWav::readClmText (odd.getData(), odd.getSize()), "<!>12");
    // Byte 16 is the lowest byte of the junk chunk's length, right behind its name at 12 to 15. It
    // turns the length from 3 into 255, more than the 36 bytes of the file, so the text behind it
    // can no longer be reached.
    static_cast<char*> (odd.getData())[16] = (char) 0xff;
    EXPECT_EQ (wavetableWav::readClmText (odd.getData(), odd.getSize()), "");
}

// The dice: a short click rolls a new seed; a press held 450 ms or more
// without moving opens the seed menu instead; a right click opens the menu
// at once and its release does nothing.
TEST (LumaroSynthesis, TheDiceRollsOnAClickAndOpensTheSeedMenuWhenHeld)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (1);
    // The dice belong to the random amplitudes and are hidden for other types, so type 6 has to be
    // chosen before the button can be used.
    osc.setSpectralMorphType (6);
    auto* dice = dynamic_cast<RandomizeSeedButton*> (osc.getButton ("random_seed"));
    ASSERT_NE (dice, nullptr);
    ASSERT_TRUE (dice->isVisible());
    int menus = 0;
    // Counts the openings instead of showing a menu, so the number of menus can be compared before
    // and after each press.
    dice->setMenuCallback ([&menus] { ++menus; });

    const juce::Point<float> at (5.0f, 5.0f);
    // Builds an event whose press lies `heldMs` before its own time, so a long hold can be played
    // without waiting. The last argument tells whether the mouse moved far enough in between to
    // count as a drag.
    const auto event = [&] (juce::ModifierKeys mods, int heldMs, bool dragged) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, dice, dice, now, at,
                                 now - juce::RelativeTime::milliseconds (heldMs), 1, dragged);
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier),
        right (juce::ModifierKeys::rightButtonModifier), released;
    struct Press
    {
        const char* what;
        int heldMs;
        bool dragged, rolls;
    };
    // 450 ms is the first duration that counts as held. Moving the mouse turns a long press back
    // into a plain click, which rolls a seed. In each row exactly one of the two things happens.
    for (const Press& p : { Press { "short click", 100, false, true }, Press { "held", 600, false, false },
                            Press { "held but moved", 600, true, true }, Press { "just held", 450, false, false } })
    {
        SCOPED_TRACE (p.what);
        const int before = rig.plugin.getRandomSeed (1), menusBefore = menus;
        dice->mouseDown (event (left, 0, false));
        dice->mouseUp (event (released, p.heldMs, p.dragged));
        EXPECT_EQ (rig.plugin.getRandomSeed (1) != before, p.rolls);
        EXPECT_EQ (menus - menusBefore, p.rolls ? 0 : 1);
        EXPECT_FALSE (dice->isHeld());
    }

    const int before = rig.plugin.getRandomSeed (1);
    dice->mouseDown (event (right, 0, false));
    // The two held presses of the loop opened one menu each, and the right click adds the third at
    // once. Its release, though 600 ms later, must neither open a fourth nor roll a seed.
    EXPECT_EQ (menus, 3);
    dice->mouseUp (event (right, 600, false));
    EXPECT_EQ (menus, 3);
    EXPECT_EQ (rig.plugin.getRandomSeed (1), before);
}

TEST (LumaroSynthesis, TheSeedMenuRollsCopiesPastesAndResetsTheSeed)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (1);
    // Collects only the ids, as these decide what a choice does; -1 is the separator. Id 3, Paste,
    // is in the list only when the clipboard holds a seed.
    auto ids = [] (const PopupItems& items) {
        std::vector<int> out;
        for (const auto& item : items.items)
            out.push_back (item.id);
        return out;
    };
    osc.setRandomSeed (0x1a2b);
    EXPECT_EQ (rig.plugin.getRandomSeed (1), 0x1a2b);
    // Copying first puts a known seed on the clipboard. The reset to 4 that follows then makes a
    // difference for the paste, which has to bring 0x1a2b back.
    osc.handleSeedMenuResult (2);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "0x1a2b");
    EXPECT_EQ (ids (osc.seedMenuItems()), (std::vector<int> { 1, -1, 2, 3, 4, 5 }));

    osc.handleSeedMenuResult (5);
    EXPECT_EQ (rig.plugin.getRandomSeed (1), 4);
    // Each new seed is shown at the seed button, in lower-case hexadecimal.
    PopupDisplay* shown = rig.editor->getFullInterface()->getPopupDisplay (true);
    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->isVisible());
    EXPECT_EQ (shown->getText(), "Random seed: 0x4");
    osc.handleSeedMenuResult (3);
    EXPECT_EQ (shown->getText(), "Random seed: 0x1a2b");
    EXPECT_EQ (rig.plugin.getRandomSeed (1), 0x1a2b) << "pasted back";
    // The seed is found behind other words too, in the very form in which the popup shows it. Its
    // highest bit is dropped: 0xFFFFFFFF becomes 0x7fffffff, so a seed is never negative.
    juce::SystemClipboard::copyTextToClipboard ("Random seed: 0xFFFFFFFF");
    osc.handleSeedMenuResult (3);
    EXPECT_EQ (rig.plugin.getRandomSeed (1), 0x7fffffff) << "31 bits";
    // The whole clipboard text is read: a seed after a page of blank lines
    // is still offered and pasted.
    juce::SystemClipboard::copyTextToClipboard (juce::String::repeatedString ("\n", 300) + "0X1A2B\n");
    EXPECT_EQ (ids (osc.seedMenuItems()), (std::vector<int> { 1, -1, 2, 3, 4, 5 })) << "paste offered";
    osc.handleSeedMenuResult (3);
    EXPECT_EQ (rig.plugin.getRandomSeed (1), 0x1a2b) << "pasted after the blanks";
    // Sets the seed to a value the clipboard does not hold, so that a paste wrongly accepted below
    // would show.
    osc.setRandomSeed (0x7fffffff);

    juce::SystemClipboard::copyTextToClipboard ("not a seed");
    EXPECT_EQ (ids (osc.seedMenuItems()), (std::vector<int> { 1, -1, 2, 4, 5 })) << "no paste for other text";
    osc.handleSeedMenuResult (3);
    EXPECT_EQ (rig.plugin.getRandomSeed (1), 0x7fffffff);

    osc.handleSeedMenuResult (1);
    EXPECT_NE (rig.plugin.getRandomSeed (1), 0x7fffffff);
    EXPECT_GE (rig.plugin.getRandomSeed (1), 0);
    EXPECT_EQ (rig.plugin.getRandomSeed (0), 4) << "the other oscillators keep theirs";
    // The display draws the random amplitudes itself, so it needs the same seed as the synth, or
    // its picture would not match the sound.
    EXPECT_EQ (osc.getWavetable3d()->getRandomSeed(), rig.plugin.getRandomSeed (1));
}

TEST (LumaroAdvancedPage, TheUnisonPanelFollowsItsOscillatorsPowerAndVoices)
{
    SynthesisRig rig;
    MasterControlsInterface& page = *rig.editor->getFullInterface()->getMasterControls();
    // The panel is in use only if its oscillator is switched on and has more than one voice. Both
    // conditions are taken away in turn, with the other one still met.
    OscillatorUnison& unison = *page.getUnison (0);
    OscillatorSection& osc = rig.osc (0);
    SynthSlider& voices = *osc.getSlider ("_unison_voices");
    osc.getOnButton()->setToggleState (true, juce::sendNotificationSync);
    voices.setValue (1.0, juce::sendNotificationSync);
    EXPECT_FALSE (unison.isActive()) << "one voice: nothing to spread";
    voices.setValue (4.0, juce::sendNotificationSync);
    EXPECT_TRUE (unison.isActive());
    EXPECT_TRUE (unison.getVisualizer().updateBars()) << "four voices draw the spread";
    osc.getOnButton()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (unison.isActive());
    EXPECT_EQ (page.getOscillatorAdvanced (0)->getY(), osc.getY()) << "each panel sits in its oscillator's row";
    EXPECT_EQ (unison.getHeight(), osc.getHeight());
}

// The advanced panels lie on the page with a soft outline; an oscillator's
// options and unison panels have it only while they are in use.
TEST (LumaroAdvancedPage, PanelsCastTheirOutlineOnlyWhileInUse)
{
    SynthesisRig rig;
    FullInterface& frame = *rig.editor->getFullInterface();
    MasterControlsInterface& page = *frame.getMasterControls();
    // The advanced page has to be the one shown, as the background picture below is made from the
    // visible page.
    frame.tabSelected (3);
    OscillatorSection& osc = rig.osc (1);
    OscillatorAdvancedSection& panel = *page.getOscillatorAdvanced (1);
    SynthSlider& voices = *osc.getSlider ("_unison_voices");
    // The row of pixels just above a panel, across its middle half.
    auto outline = [&] (juce::Component& c) {
        // The background is a stored picture, so it has to be painted again before each reading;
        // otherwise a change of the power button would not be in it.
        frame.redoBackground();
        const juce::Image& picture = frame.getBackgroundImage();
        const auto area = frame.getLocalArea (&c, c.getLocalBounds());
        std::vector<juce::Colour> row;
        for (int x = area.getX() + area.getWidth() / 4; x < area.getRight() - area.getWidth() / 4; ++x)
            row.push_back (picture.getPixelAt (x, area.getY() - 1));
        return row;
    };
    voices.setValue (4.0, juce::sendNotificationSync);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &panel.getOptions(), &panel.getUnison() })
    {
        SCOPED_TRACE (c->getName());
        osc.getOnButton()->setToggleState (true, juce::sendNotificationSync);
        // The row is read on, off and on again. The last reading has to equal the first exactly,
        // so that the outline neither builds up from one repaint to the next nor stays away after
        // the oscillator comes back.
        const auto lit = outline (*c);
        osc.getOnButton()->setToggleState (false, juce::sendNotificationSync);
        const auto unlit = outline (*c);
        EXPECT_NE (lit, unlit) << "an outline while the oscillator plays, none while it is off";
        osc.getOnButton()->setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (outline (*c), lit);
    }
    // One unison voice: the unison panel is idle and casts none.
    const auto withVoices = outline (panel.getUnison());
    // The oscillator is still on here, so only the number of voices can have taken the outline
    // away.
    voices.setValue (1.0, juce::sendNotificationSync);
    EXPECT_NE (outline (panel.getUnison()), withVoices);
}

TEST (LumaroAdvancedPage, TheOptionsPanelBindsItsSwitchesAndGreysOutWithItsOscillator)
{
    SynthesisRig rig;
    MasterControlsInterface& page = *rig.editor->getFullInterface()->getMasterControls();
    OscillatorAdvancedSection& panel = *page.getOscillatorAdvanced (1);
    OscillatorOptions& options = panel.getOptions();
    OscillatorSection& osc = rig.osc (1);
    EXPECT_EQ (options.getName(), "OSC 2 OPTIONS");
    EXPECT_EQ (panel.getName(), "OSC 2");
    EXPECT_EQ (options.getNoteTrack().getName(), "osc_2_midi_track");
    EXPECT_EQ (options.getHighResolution().getName(), "osc_2_smooth_interpolation");

    // The switches write their own oscillator's controls only.
    const float otherTrack = rig.control ("osc_1_midi_track");
    for (SynthButton* b : { &options.getNoteTrack(), &options.getHighResolution() })
    {
        // The switches are compared with their own value before the click, as the two controls may
        // start in different states.
        const float before = rig.control (b->getName().toStdString());
        rig.click (b);
        EXPECT_NE (rig.control (b->getName().toStdString()), before) << b->getName();
    }
    EXPECT_EQ (rig.control ("osc_1_midi_track"), otherTrack);

    // Power off greys the panel and writes none of its controls; on again
    // brings it back, and a patch read follows the power button too.
    const float track = rig.control ("osc_2_midi_track"), smooth = rig.control ("osc_2_smooth_interpolation");
    osc.getOnButton()->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (options.isActive());
    osc.getOnButton()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (options.isActive());
    EXPECT_EQ (rig.control ("osc_2_midi_track"), track);
    EXPECT_EQ (rig.control ("osc_2_smooth_interpolation"), smooth);
    // Reading all the controls again must not bring the panel back to life while the oscillator is
    // off.
    options.setAllValues (rig.plugin.getControls());
    EXPECT_FALSE (options.isActive());
    osc.getOnButton()->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (options.isActive());
    EXPECT_EQ (options.getNoteTrack().getToggleState(), track != 0.0f) << "the switch shows the control";

    // The halves of a 1000-pixel panel: options 220 wide, unison after the padding.
    panel.setBounds (0, 0, 1000, 150);
    EXPECT_EQ (options.getBounds(), juce::Rectangle<int> (0, 0, 220, 150));
    const int padding = (int) panel.findValue (Skin::kPadding);
    EXPECT_EQ (panel.getUnison().getX(), 220 + padding);
    EXPECT_EQ (panel.getUnison().getRight(), 1000);
}

// The advanced oscillator panels wear the advanced page's skin, and the
// unison panel lays its controls out on the knob rows; the spectral unison
// switch is given no place on the panel.
TEST (LumaroAdvancedPage, TheUnisonPanelSitsOnItsKnobRowsInTheAdvancedPagesSkin)
{
    SynthesisRig rig;
    MasterControlsInterface& page = *rig.editor->getFullInterface()->getMasterControls();
    OscillatorAdvancedSection& panel = *page.getOscillatorAdvanced (0);
    OscillatorUnison& unison = panel.getUnison();
    for (SynthSection* section : std::initializer_list<SynthSection*> { &panel.getOptions(), &unison })
    {
        SCOPED_TRACE (section->getName());
        // Sizes and colours are looked up from the child and from the page and must agree, which
        // shows that the panels inherit the advanced page's values instead of holding those of
        // another page.
        for (int id : { (int) Skin::kTextComponentFontSize, (int) Skin::kButtonFontSize, (int) Skin::kTextButtonHeight })
            EXPECT_EQ (section->findValue (id), page.findValue (id)) << id;
        for (int id : { (int) Skin::kOverlayScreen, (int) Skin::kWidgetPrimary2 })
            EXPECT_EQ (section->findColour (id, true), page.findColour (id, true)) << id;
    }

    unison.setBounds (0, 0, 800, 150);
    const int K = (int) unison.findValue (Skin::kKnobSectionHeight), T = (int) unison.findValue (Skin::kTitleWidth);
    const int M = (int) unison.findValue (Skin::kWidgetMargin);
    // The selectors' column is 23 % of the width less a margin on either side: 184 - 2M for 800
    // pixels, so 172 with a margin of 6.
    const int w = (int) (800.0f * 0.23f - (float) (2 * M));
    const auto& sliders = unison.getAllSliders();
    auto bounds = [&] (const char* suffix) { return sliders.at (std::string ("osc_1") + suffix)->getBounds(); };
    EXPECT_EQ (bounds ("_stack_style"), juce::Rectangle<int> (T + M, M, w, K - 2 * M));
    EXPECT_EQ (bounds ("_detune_range"), juce::Rectangle<int> (T + M, K, w, K - 2 * M));
    // The right end of the two selectors, from which the knobs are counted. The blend knob starts
    // one margin further on and at the top edge, in the upper row.
    const int g = T + M + w;
    EXPECT_EQ (bounds ("_unison_blend").getY(), 0);
    EXPECT_EQ (bounds ("_unison_blend").getX(), (int) std::lround ((float) (g + M)));
    const char* bottomRow[] = { "_stereo_spread", "_frame_spread", "_spectral_morph_spread", "_distortion_spread" };
    for (int k = 0; k < 4; ++k)
    {
        // The lower row is placed from the bottom edge, one knob height up, so it keeps its place
        // if the panel gets higher.
        EXPECT_EQ (bounds (bottomRow[k]).getY(), 150 - K) << bottomRow[k];
        if (k > 0)
            EXPECT_GT (bounds (bottomRow[k]).getX(), bounds (bottomRow[k - 1]).getRight()) << bottomRow[k];
    }
    // The picture lies in the upper row, over the knobs it illustrates: it begins with the frame
    // spread and ends with the distortion spread, and leaves out the stereo spread, which it does
    // not show.
    EXPECT_EQ (unison.getVisualizer().getBounds(),
               juce::Rectangle<int> (bounds ("_frame_spread").getX(), M,
                                     bounds ("_distortion_spread").getRight() - bounds ("_frame_spread").getX(), K - 2 * M));
    juce::Button* spectral = unison.getAllButtons().at ("osc_1_spectral_unison");
    // The button still exists and stays bound to its control; empty bounds keep it from being seen
    // or clicked.
    EXPECT_TRUE (spectral->getBounds().isEmpty()) << "the switch has no place on the panel";
}

namespace
{
// A tuning selector whose file dialog only counts its openings.
struct CountingTuningSelector : TuningSelector
{
    CountingTuningSelector() : TuningSelector ("tuning") {}
    // Replaces the file dialog by a counter, so choosing the file entry can be watched without a
    // window. Doing nothing further also stands for a dialog that was cancelled.
    void askForTuningFile() override { ++dialogs; }
    int dialogs = 0;
};

// Measured from key 60, so a scale is judged by its intervals and not by the pitch it starts from.
float semitonesAbove60 (const Tuning& tuning, int key) { return tuning.convertMidiNote (key) - tuning.convertMidiNote (60); }
} // namespace

TEST (LumaroTuningSelector, BuiltInScalesAndDefaultRetuneTheSynthOnce)
{
    SynthesisRig rig;
    TuningSelector& selector = rig.editor->getFullInterface()->getMasterControls()->getVoiceSettings().getTuningSelector();
    Tuning& tuning = rig.plugin.getTuning();
    // The selector begins at the entry for the synth's own tuning, whose text is the tuning's
    // name. This is why it can read "Default" without standing at entry 0.
    EXPECT_EQ (selector.getValue(), TuningSelector::kCustom);
    EXPECT_EQ (selector.getTextFromValue (TuningSelector::kCustom), "Default") << "the synth's tuning by name";

    std::vector<std::pair<int, std::string>> items;
    for (const auto& item : selector.createSelectionItems().items)
        items.emplace_back (item.id, item.name);
    EXPECT_EQ (items, (std::vector<std::pair<int, std::string>> { { 0, "Default" }, { 1, "Just - 7 Limit" },
                                                                   { 2, "Just - 5 Limit" }, { 3, "Pythagorean" },
                                                                   { -1, "" }, { 4, "Load Tuning File..." } }));

    // Each scale's major third, fifth and octave above the scale's start.
    struct Scale
    {
        int index;
        const char* name;
        double third, fifth;
    };
    // In semitones a ratio r is 12 log2 r: a third of 5/4 gives about 3.863, one of 81/64 about
    // 4.078, and a fifth of 3/2 about 7.020. The third tells the Pythagorean scale from the other
    // two, and the octave is 12 in all of them.
    for (const Scale& s : { Scale { 1, "Just - 7 Limit", 5.0 / 4.0, 3.0 / 2.0 }, Scale { 2, "Just - 5 Limit", 5.0 / 4.0, 3.0 / 2.0 },
                            Scale { 3, "Pythagorean", 81.0 / 64.0, 3.0 / 2.0 } })
    {
        selector.handleSelection (s.index);
        EXPECT_EQ (tuning.getName(), s.name);
        EXPECT_FALSE (tuning.isDefault());
        EXPECT_NEAR (semitonesAbove60 (tuning, 64), 12.0 * std::log2 (s.third), 1e-3) << s.name;
        EXPECT_NEAR (semitonesAbove60 (tuning, 67), 12.0 * std::log2 (s.fifth), 1e-3) << s.name;
        EXPECT_NEAR (semitonesAbove60 (tuning, 72), 12.0, 1e-4) << s.name;
    }
    // The 7-limit scale's own degrees: 7/4 at the minor seventh.
    selector.handleSelection (1);
    // 7/4 lies at about 9.688 semitones, well under the 10 of equal temperament; it is the degree
    // that gives the 7-limit scale its name.
    EXPECT_NEAR (semitonesAbove60 (tuning, 70), 12.0 * std::log2 (7.0 / 4.0), 1e-3);

    // Picking the current entry again loads nothing.
    tuning.setNames ("Marked", {});
    selector.handleSelection (1);
    EXPECT_EQ (tuning.getName(), "Marked");

    selector.handleSelection (0);
    EXPECT_TRUE (tuning.isDefault());
    EXPECT_EQ (selector.currentTuningName(), "Default");
    for (int key : { 61, 64, 67, 72, 48 })
        EXPECT_NEAR (semitonesAbove60 (tuning, key), key - 60, 1e-4) << "equal temperament again";
}

TEST (LumaroTuningSelector, TheFileEntryAlwaysOpensTheDialogAndAFileNamesTheTuning)
{
    SynthesisRig rig;
    VoiceSettings& voice = rig.editor->getFullInterface()->getMasterControls()->getVoiceSettings();
    CountingTuningSelector selector;
    EXPECT_EQ (selector.currentTuningName(), "Custom") << "outside a synth's interface";
    // Here the selector has no synth's interface above it, so its value can change while no tuning
    // does. Setting the value also opens no dialog, even for the file entry; only a selection
    // does.
    selector.setValue (2, juce::sendNotificationSync);
    EXPECT_TRUE (rig.plugin.getTuning().isDefault()) << "a detached selector touches no tuning";
    selector.setValue (TuningSelector::kCustom, juce::sendNotificationSync);
    EXPECT_EQ (selector.dialogs, 0);

    // As a child of the voice settings the selector finds the synth through its parents, so from
    // here on it works on the rig's tuning.
    voice.addChildComponent (selector);
    selector.handleSelection (TuningSelector::kCustom);
    // Choosing an entry that is already chosen does nothing for the built-in scales, but the file
    // entry has to ask each time, as another file may be wanted.
    selector.handleSelection (TuningSelector::kCustom);
    EXPECT_EQ (selector.dialogs, 2) << "the file entry chosen again opens the dialog again";
    EXPECT_EQ (selector.getSliderTextFromValue (TuningSelector::kCustom), "Custom");
    selector.handleSelection (3);
    selector.handleSelection (TuningSelector::kCustom);
    EXPECT_EQ (selector.dialogs, 3);
    EXPECT_EQ (rig.plugin.getTuning().getName(), "Pythagorean") << "a cancelled dialog keeps the tuning";

    brimvale::test::TemporaryFolder temp;
    const juce::File scale = temp.folder.getChildFile ("Quarter Tones.scl");
    juce::String text ("Quarter tones\n 24\n!\n");
    // 24 steps of 50 cents fill the octave. Keys walk through the steps one by one, so two keys
    // above 60 are 100 cents, one semitone, where equal temperament would give two.
    for (int i = 1; i <= 24; ++i)
        text << " " << juce::String (50.0 * i, 1) << "\n";
    scale.replaceWithText (text);
    EXPECT_TRUE (selector.loadTuningFromFile (scale));
    EXPECT_EQ (selector.getValue(), TuningSelector::kCustom);
    EXPECT_EQ (selector.getSliderTextFromValue (TuningSelector::kCustom), "Quarter Tones");
    EXPECT_NEAR (semitonesAbove60 (rig.plugin.getTuning(), 62), 1.0, 1e-4);

    // A zero ratio would give an infinite pitch: refused.
    const juce::File broken = temp.folder.getChildFile ("Broken.scl");
    broken.replaceWithText ("zero\n 2\n 0/1\n 2/1\n");
    // The refused file must leave both the scale and its name, so the name and the same interval
    // are read again after it.
    EXPECT_FALSE (selector.loadTuningFromFile (broken));
    EXPECT_EQ (selector.getSliderTextFromValue (TuningSelector::kCustom), "Quarter Tones") << "the tuning it kept";
    EXPECT_NEAR (semitonesAbove60 (rig.plugin.getTuning(), 62), 1.0, 1e-4);
    // The user is told why, as from the preset menu's "Load Tuning File...";
    // a file of another kind loads nothing and is told nothing.
    drainMessages();
    // Whether a window can be expected at all depends on the display. With one, its absence is a
    // failure; without one, nothing is demanded.
    const bool boxesShow = brimvale::test::haveDisplay() || brimvale::test::displayPromised();
    if (juce::AlertWindow* box = brimvale::test::onDesktop<juce::AlertWindow> ("Error loading tuning"))
    {
        EXPECT_TRUE (box->getDescription().contains ("ratio that is zero")) << box->getDescription();
        // The message is modal and has to be closed before the next load, or the later check for
        // an empty desktop would find it.
        box->exitModalState (0);
        drainMessages();
    }
    else
        EXPECT_FALSE (boxesShow) << "the refusal is shown";
    const juce::File notes = temp.folder.getChildFile ("Notes.txt");
    // The contents are those of the refused scale, so only the extension can be the reason why
    // nothing is said about them.
    notes.replaceWithText ("zero\n 2\n 0/1\n 2/1\n");
    EXPECT_FALSE (selector.loadTuningFromFile (notes));
    drainMessages();
    EXPECT_EQ (brimvale::test::onDesktop<juce::AlertWindow>(), nullptr) << "no warning for another extension";
    EXPECT_NEAR (semitonesAbove60 (rig.plugin.getTuning(), 62), 1.0, 1e-4);

    // A file of a description only holds the single degree 0: every key
    // plays one pitch, 120.
    const juce::File single = temp.folder.getChildFile ("Single.scl");
    single.replaceWithText ("no scale here\n");
    EXPECT_TRUE (selector.loadTuningFromFile (single));
    EXPECT_EQ (selector.getSliderTextFromValue (TuningSelector::kCustom), "Single");
    for (int key : { 0, 60, 62, 127 })
        EXPECT_EQ (rig.plugin.getTuning().convertMidiNote (key), 120.0f) << key;
    // The selector is a local object and its parent belongs to the editor, so it is taken out
    // before either goes.
    voice.removeChildComponent (&selector);
}

// The mouse wheel over the tuning never changes it.
TEST (LumaroTuningSelector, TheMouseWheelChangesNothing)
{
    SynthesisRig rig;
    TuningSelector& selector = rig.editor->getFullInterface()->getMasterControls()->getVoiceSettings().getTuningSelector();
    selector.handleSelection (2);
    drainMessages();
    ASSERT_EQ (rig.plugin.getTuning().getName(), "Just - 5 Limit");
    juce::MouseWheelDetails wheel {};
    // Both directions are tried from an entry that has neighbours on either side, so a step either
    // way would be seen in the value and in the tuning's name.
    for (const float delta : { 0.5f, -0.5f, -1.0f })
    {
        wheel.deltaY = delta;
        selector.mouseWheelMove (brimvale::test::mouseEvent (selector, { 5.0f, 5.0f }, { 5.0f, 5.0f }), wheel);
        drainMessages();
        EXPECT_EQ (selector.getValue(), 2.0) << delta;
        EXPECT_EQ (rig.plugin.getTuning().getName(), "Just - 5 Limit") << delta;
    }
}

TEST (LumaroTuningSelector, APatchLoadShowsTheTuningThePatchBrought)
{
    SynthesisRig rig;
    TuningSelector& selector = rig.editor->getFullInterface()->getMasterControls()->getVoiceSettings().getTuningSelector();
    // Asks the selector for the text of its current value, whatever entry that is; a tuning
    // brought by a patch is shown through the entry for custom tunings.
    auto shown = [&selector] { return selector.getSliderTextFromValue (selector.getValue()).toStdString(); };
    selector.handleSelection (3);
    // Three states are collected first: a built-in scale, the plain tuning, and the plain tuning
    // under a name of its own. The selector is then moved to yet another scale, so that even the
    // first load has to change what is shown.
    const nlohmann::json pythagorean = rig.plugin.saveToJson();
    selector.handleSelection (0);
    const nlohmann::json plain = rig.plugin.saveToJson();
    rig.plugin.getTuning().setNames ("Hand Tuned", {});
    const nlohmann::json named = rig.plugin.saveToJson();
    selector.handleSelection (1);
    ASSERT_EQ (shown(), "Just - 7 Limit");

    const struct
    {
        const nlohmann::json* patch;
        const char* name;
    } loads[] = { { &pythagorean, "Pythagorean" }, { &named, "Hand Tuned" }, { &plain, "Default" } };
    for (const auto& load : loads)
    {
        ASSERT_TRUE (rig.plugin.loadStateJson (*load.patch));
        // Loading the state changes the synth alone. The full update is what makes the selector
        // look at the new tuning, and it must not pass a choice back and so replace the tuning
        // just loaded.
        rig.editor->updateFullGui();
        EXPECT_EQ (shown(), load.name);
        // The plain tuning may have no name stored, in which case the selector shows "Default" for
        // it.
        EXPECT_EQ (rig.plugin.getTuning().getName().empty() ? std::string ("Default") : rig.plugin.getTuning().getName(),
                   load.name)
            << "showing the name retunes nothing";
    }
}

TEST (LumaroWavetableLoading, DocumentsAudioAndLibraryEntriesReachTheOscillatorsTable)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (1);
    WavetableCreator& creator = *rig.plugin.getWavetableCreator (1);
    brimvale::test::TemporaryFolder temp;

    // A document and a recording of our own to load.
    rozoz::Wavetable scratch (kMaxWavetableFrames);
    WavetableCreator source (&scratch);
    source.initWithPresetShapes();
    source.setName ("Shapes");
    source.setAuthor ("Ada");
    source.render();
    // One table is held in two forms, as a document and as the bytes of a sound file, so that the
    // same contents can go in by both ways and only the name tells which one was taken.
    const nlohmann::json document = source.stateToJson();
    const juce::MemoryBlock recording = wavetableWav::toBytes (source);

    // The document by its extension: the table is the document's, named
    // after the file as the selector shows it, and the section remembers
    // the file.
    const juce::File bass = temp.folder.getChildFile (juce::String ("bass.") + wavetableFileKind);
    bass.replaceWithText (document.dump());
    osc.openFile (bass);
    EXPECT_EQ (osc.getPresetSelector()->getText(), "bass");
    EXPECT_EQ (creator.getName(), "bass");
    EXPECT_EQ (osc.getFileName(), "bass");
    EXPECT_EQ (osc.getFileAuthor(), "Ada");
    EXPECT_EQ (osc.currentFile(), bass);

    // The extension in capitals is no document: the bytes go in as audio.
    const juce::File upper = temp.folder.getChildFile (juce::String ("Bass2.") + juce::String (wavetableFileKind).toUpperCase());
    // The bytes are a sound although the name looks like a document's. Had the extension been
    // compared without regard to case, they would have been read as a document and refused.
    upper.replaceWithData (recording.getData(), recording.getSize());
    osc.openFile (upper);
    EXPECT_EQ (osc.getPresetSelector()->getText(), "Bass2");
    EXPECT_EQ (creator.getName(), "Bass2") << "imported as a recording";

    // A damaged document changes nothing.
    const auto before = creator.stateToJson().dump();
    const juce::File broken = temp.folder.getChildFile (juce::String ("broken.") + wavetableFileKind);
    broken.replaceWithText ("{\"groups\": [");
    osc.openFile (broken);
    EXPECT_EQ (creator.stateToJson().dump(), before);
    EXPECT_EQ (osc.getPresetSelector()->getText(), "Bass2");

    // Library entries: bytes win over a document; a document alone is
    // loaded and named by its entry; the arrows step between entries.
    LumaroLibrary& library = rig.plugin.getLibrary();
    // The first entry has both forms and the second one only the document. They are the only
    // wavetable entries here, so the first lies at index 0 and the arrows move between the two.
    LumaroLibrary::Entry both;
    both.name = "Both";
    both.audio = recording;
    both.data = document;
    library.addEntry (LumaroLibrary::kWavetables, both);
    LumaroLibrary::Entry json;
    json.name = "Json Only";
    json.data = document;
    library.addEntry (LumaroLibrary::kWavetables, json);

    osc.loadLibraryEntry (library.entries (LumaroLibrary::kWavetables)[0]);
    EXPECT_EQ (creator.getName(), "Both") << "loaded from its bytes";
    EXPECT_EQ (osc.getPresetSelector()->getText(), "Both");
    osc.nextClicked();
    EXPECT_EQ (osc.getPresetSelector()->getText(), "Json Only");
    // The name in the selector comes from the entry, while the table keeps the one written in the
    // document. With bytes there is no inner name, and so both read "Both".
    EXPECT_EQ (creator.getName(), "Shapes") << "the document's own table";
    osc.prevClicked();
    EXPECT_EQ (osc.getPresetSelector()->getText(), "Both");

    // The display's "Initialise" names the selector "Init".
    osc.loadDefaultWavetable();
    EXPECT_EQ (osc.getPresetSelector()->getText(), "Init");
    EXPECT_EQ (creator.getName(), "Init");
}

TEST (LumaroWavetableLoading, BothWavetableChoosersPutTheFileInTheLibraryBeforeLoadingIt)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (0);
    WavetableCreator& creator = *rig.plugin.getWavetableCreator (0);
    LumaroLibrary& library = rig.plugin.getLibrary();
    brimvale::test::TemporaryFolder temp;
    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    // Resets the hook at the end of the scope, also when an assertion leaves the test early. It is
    // declared after the list that the hook refers to and so is destroyed before it.
    struct HookReset
    {
        ~HookReset() { setFileChoiceHook (nullptr); }
    } hookReset;

    // Our own export loads; three samples are a sound the table refuses.
    rozoz::Wavetable scratch (kMaxWavetableFrames);
    WavetableCreator shapes (&scratch);
    shapes.initWithPresetShapes();
    shapes.render();
    const juce::File good = temp.folder.getChildFile ("Good.wav");
    ASSERT_TRUE (wavetableWav::write (shapes, good).isEmpty());
    const juce::File tiny = temp.folder.getChildFile ("Tiny.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (tiny), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> three (1, 3);
        // Only the middle one of the three samples differs from zero. The file is a proper WAV
        // that the library can keep, but it is too short to make a table from.
        three.clear();
        three.setSample (0, 1, 0.5f);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (three, 0, 3));
    }

    struct Chooser
    {
        const char* title;
        std::function<void()> open;
    };
    for (const Chooser& chooser : { Chooser { "Load Wavetable", [&] { osc.showWavetableFileChooser(); } },
                                    Chooser { "Import Wavetable", [&] {
                                                 osc.getFileActions().handleMenuItem (WavetableFileActions::kImportWavetable);
                                             } } })
    {
        SCOPED_TRACE (chooser.title);
        // Files of their own per chooser: the library keeps one entry per name.
        const juce::String suffix (chooser.title[0] == 'L' ? " A" : " B");
        const juce::File tinyCopy = temp.folder.getChildFile ("Tiny" + suffix + ".wav");
        const juce::File goodCopy = temp.folder.getChildFile ("Good" + suffix + ".wav");
        ASSERT_TRUE (tiny.copyFileTo (tinyCopy));
        ASSERT_TRUE (good.copyFileTo (goodCopy));
        // The refused file goes first and the good one second, so each chooser is seen to add its
        // file in either case and to change the table in the second one only.
        for (const juce::File& file : { tinyCopy, goodCopy })
        {
            const auto before = library.entries (LumaroLibrary::kWavetables).size();
            // Marks the table, so that its name tells afterwards whether the load replaced it.
            creator.setName ("Before");
            asked.clear();
            chooser.open();
            ASSERT_EQ (asked.size(), 1u);
            EXPECT_EQ (asked[0].title, juce::String (chooser.title));
            asked[0].callback (file);
            drainMessages();
            const auto& entries = library.entries (LumaroLibrary::kWavetables);
            // The entry has to be there even for the file the table refused. This shows the order:
            // the file goes into the library first, and the load that follows does not take it out
            // again.
            ASSERT_EQ (entries.size(), before + 1) << file.getFileName();
            EXPECT_EQ (entries.back().name, file.getFileNameWithoutExtension());
            EXPECT_EQ (juce::String (creator.getName()), file == goodCopy ? "Good" + suffix : juce::String ("Before"))
                << "the load ran and kept or took the table";
        }
    }
}

TEST (LumaroWavetableLoading, AFourMinuteSongIsReadWholeByTheLibraryTheFileLoadAndADrop)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (0);
    WavetableCreator& creator = *rig.plugin.getWavetableCreator (0);
    brimvale::test::TemporaryFolder temp;
    // Four minutes of 24-bit stereo at 48 kHz, about 69 MB.
    const int frames = 4 * 60 * 48000;
    const juce::File song = temp.folder.getChildFile ("Song.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (song), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> block (2, 48000);
        // The song is written one second at a time, 240 blocks in all, so the test does not hold
        // it as floating-point samples. The phase is counted from the start of the song and so
        // runs on smoothly between blocks.
        for (int start = 0; start < frames; start += block.getNumSamples())
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float x = 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 220.0 * (start + i) / 48000.0);
                // The right channel is the left one upside down, so adding the two would give
                // silence.
                block.setSample (0, i, x);
                block.setSample (1, i, -x);
            }
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()));
        }
    }
    ASSERT_GT (song.getSize(), (juce::int64) 64 << 20);

    // The library keeps every byte.
    LumaroLibrary& library = rig.plugin.getLibrary();
    int index = -1;
    LumaroLibrary::Kind kind = LumaroLibrary::kWavetables;
    // The function reports through its last two arguments where the file was put. The kind it
    // started with is checked afterwards, as the function decides it from the file.
    ASSERT_TRUE (importFileIntoLibrary (library, song, index, kind));
    EXPECT_EQ (kind, LumaroLibrary::kWavetables);
    EXPECT_EQ ((juce::int64) library.entries (kind)[(size_t) index].audio.getSize(), song.getSize());

    // The oscillator's file load takes it.
    osc.openFile (song);
    EXPECT_EQ (creator.getName(), "Song");

    // A pitch-spliced drop sweeps to the recording's very end: the last
    // keyframe starts 4096 samples before it.
    juce::FileInputStream stream (song);
    ASSERT_TRUE (stream.openedOk());
    osc.loadAudioAsWavetable ("Dropped", &stream, 4);
    EXPECT_EQ (creator.getName(), "Dropped");
    ASSERT_EQ (creator.numGroups(), 1);
    // The type is checked before the keyframes are read; a table from a recording has a single
    // group with a file source in it.
    auto* source = dynamic_cast<FileSource*> (creator.group (0)->component (0));
    ASSERT_NE (source, nullptr);
    ASSERT_EQ (source->numKeyframes(), 2);
    const auto* last = static_cast<const FileSource::FileSourceKeyframe*> (source->keyframe (1));
    // The last position is 11 520 000 - 4096 = 11 515 904. If the recording had been cut anywhere
    // on the way, the sweep would end earlier.
    EXPECT_EQ (last->start_position, (double) (frames - 4096));
}

TEST (LumaroWavetableLoading, TheDisplaysResynthesisAndBadDropsGoThroughTheTablesFileActions)
{
    SynthesisRig rig;
    OscillatorSection& osc = rig.osc (2);
    WavetableCreator& creator = *rig.plugin.getWavetableCreator (2);

    // A dropped file that is no sound keeps the table and its name.
    const auto before = creator.stateToJson().dump();
    const juce::String name = osc.getPresetSelector()->getText();
    // The length is given by hand because the bytes include values that a text function would not
    // handle; the stream reads them in place without a copy.
    juce::MemoryInputStream junk ("RIFF\xff\xff\xff\xffWAVEclm \xf8\xff\xff\xff", 20, false);
    osc.loadAudioAsWavetable ("junk", &junk, 1);
    EXPECT_EQ (creator.stateToJson().dump(), before);
    EXPECT_EQ (osc.getPresetSelector()->getText(), name);

    // The display's "Resynthesize" renders the current sound and names the
    // table when it returns.
    osc.resynthesizeToWavetable();
    EXPECT_EQ (creator.getName(), "Resynthesize");
    EXPECT_EQ (osc.getPresetSelector()->getText(), "Resynthesize");

    // "Save Wavetable..." asks the frame's dialog for a name of the table.
    SaveSection& save = *rig.editor->getFullInterface()->getSaveSection();
    osc.saveWavetable();
    EXPECT_TRUE (save.isVisible());
    EXPECT_EQ (save.getBodyBounds().getHeight(), (int) (204.0f * save.getOverlaySizeRatio()))
        << "the table's short form";
    {
        ScopedHome home (true);
        // The dialog was opened by the panel, so the kind must have been set along with it. A home
        // with a documents folder is provided, as the proposal depends on one.
        EXPECT_EQ (save.proposedFile().getFileExtension(), juce::String (".") + wavetableFileKind);
    }
    // The dialog belongs to the whole frame and is shared, so it is closed and put back to preset
    // mode.
    save.setVisible (false);
    save.setSavePresetMode (true);

    const PopupItems menu = WavetableFileActions::menuItems();
    ASSERT_EQ (menu.size(), 5);
    EXPECT_EQ (menu.items[4].name, "Synthesize Preset to Table");
    const std::string table = creator.stateToJson().dump();
    osc.getFileActions().handleMenuItem (0);
    EXPECT_EQ (creator.stateToJson().dump(), table) << "an id outside the menu does nothing";
}

namespace
{
struct WarpClosings : SpectralWarpEditor::Listener
{
    // Keeps the pointers in the order of the calls, so both the number of calls and the editor
    // that sent each one can be checked.
    void onSpectralWarpClosed (SpectralWarpEditor* editor) override { closed.push_back (editor); }
    std::vector<SpectralWarpEditor*> closed;
};
} // namespace

TEST (LumaroSpectralWarp, TheEditorsOpenOverTheirRowsOneAtATimeAndCloseOnce)
{
    SynthesisRig rig;
    SynthesisInterface& page = rig.page();
    SpectralWarpEditor& first = *page.getSpectralWarpEditor (0);
    EXPECT_EQ (first.getName(), "spectral_warp_1");
    EXPECT_EQ (first.phaseSlider()->getName(), "osc_1_spectral_morph_phase");
    EXPECT_EQ (first.getTitle().getText(), "OSC 1 SPECTRAL WARP");
    // The curve editor has to work on the very object the engine reads, not on a copy, so the
    // addresses are compared.
    EXPECT_EQ (first.getLineEditor().getModel(), rig.plugin.getCustomWarp (0)) << "the engine's own curve";
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE (page.getSpectralWarpEditor (k)->isVisible()) << "hidden until asked for";

    // Which rows each open editor hides, and where it sits.
    struct Row
    {
        int oscillator;
        bool osc2Shown, osc3Shown;
        int coveredRow;
    };
    // An editor lies over a neighbouring row, so that its own oscillator stays visible: the first
    // and the third cover row 2, the second covers row 3. Moving from one case to the next without
    // closing also shows that the old editor goes and its row comes back.
    for (const Row& r : { Row { 0, false, true, 1 }, Row { 1, true, false, 2 }, Row { 2, false, true, 1 } })
    {
        page.spectralWarpToggled (&rig.osc (r.oscillator));
        SpectralWarpEditor& editor = *page.getSpectralWarpEditor (r.oscillator);
        EXPECT_TRUE (editor.isVisible()) << r.oscillator;
        for (int k = 0; k < 3; ++k)
            if (k != r.oscillator)
                EXPECT_FALSE (page.getSpectralWarpEditor (k)->isVisible()) << "one editor at a time";
        EXPECT_TRUE (rig.osc (0).isVisible());
        EXPECT_EQ (rig.osc (1).isVisible(), r.osc2Shown) << r.oscillator;
        EXPECT_EQ (rig.osc (2).isVisible(), r.osc3Shown) << r.oscillator;
        const OscillatorSection& covered = rig.osc (r.coveredRow);
        EXPECT_EQ (editor.getY(), covered.getY());
        EXPECT_EQ (editor.getRight(), covered.getRight());
        // The editor begins where the wave display of the covered row begins and reaches to the
        // row's right end, so it takes the display's place and not the part to its left.
        EXPECT_EQ (editor.getX(), covered.getX() + covered.getWavetable3d()->getX());
    }
    // The same oscillator asking again closes its editor.
    page.spectralWarpToggled (&rig.osc (2));
    EXPECT_FALSE (page.getSpectralWarpEditor (2)->isVisible());
    EXPECT_TRUE (rig.osc (1).isVisible() && rig.osc (2).isVisible());

    // Close tells each listener once and brings the row back.
    WarpClosings closings;
    first.addListener (&closings);
    // The listener is added while the editor is closed, and opening it must send nothing. The list
    // then holds exactly one call, from the click on the close button.
    page.spectralWarpToggled (&rig.osc (0));
    ASSERT_FALSE (rig.osc (1).isVisible());
    rig.click (&first.getCloseButton());
    EXPECT_FALSE (first.isVisible());
    EXPECT_EQ (closings.closed, (std::vector<SpectralWarpEditor*> { &first }));
    EXPECT_TRUE (rig.osc (1).isVisible());
}

// The warp curve is drawn in the colours its editor paints it with: the
// line in "Widget Primary 1", the fill from "Widget Secondary 1" at the
// baseline to "Widget Secondary 2" at the extremes.
TEST (LumaroSpectralWarp, TheCurveIsFilledWithBothSecondaryColours)
{
    SynthesisRig rig;
    SpectralWarpEditor& warp = *rig.page().getSpectralWarpEditor (0);
    rig.page().spectralWarpToggled (&rig.osc (0));
    ASSERT_TRUE (warp.isVisible());
    // Everything else that could leave colour in the picture is made transparent, so a red, green
    // or blue pixel can only come from the line or from its fill.
    for (const int id : { Skin::kLightenScreen, Skin::kWidgetCenterLine, Skin::kWidgetPrimaryDisabled,
                          Skin::kWidgetBackground, Skin::kWidgetAccent1, Skin::kWidgetAccent2, Skin::kBody })
        warp.setColour (id, juce::Colours::transparentBlack);
    warp.setColour (Skin::kWidgetPrimary1, juce::Colours::blue);
    warp.setColour (Skin::kWidgetSecondary1, juce::Colour (0xff00ff00));
    warp.setColour (Skin::kWidgetSecondary2, juce::Colour (0xffff0000));
    {
        juce::Image background (juce::Image::ARGB, warp.getWidth(), warp.getHeight(), true);
        juce::Graphics g (background);
        // The picture is thrown away; the editor paints its background here for the sake of the
        // curve, which is drawn in the colours the editor paints it with.
        warp.paintBackground (g);
    }
    LineEditor& line = warp.getLineEditor();
    ASSERT_GT (line.getWidth(), 50);
    // Drawn where the editor sits in the interface, as the frame draws it.
    const juce::Component& frame = *rig.editor->getFullInterface();
    const juce::Image image = brimvale::test::renderWidget (line, frame.getWidth(), frame.getHeight());
    // The baseline is converted to the frame's coordinates, as the rendered picture is the size of
    // the frame. The distances measured below are then in the same units as the pixel rows.
    const float base = frame.getLocalPoint (&line, juce::Point<float> (0.0f, line.baseline())).y;
    struct Fill
    {
        float distance; // from the baseline
        bool first;     // nearer Secondary 1 than Secondary 2
    };
    std::vector<Fill> fills;
    int line1 = 0, fill1 = 0, fill2 = 0;
    float farthest = 0.0f;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const juce::Colour c = image.getPixelAt (x, y);
            line1 += c.getBlue() > 200 ? 1 : 0;
            fill1 += c.getGreen() > 150 && c.getRed() < 100 ? 1 : 0;
            fill2 += c.getRed() > 150 && c.getGreen() < 100 ? 1 : 0;
            // A fill pixel has hardly any blue and a clear amount of red and green together, which
            // leaves out the blue line and the empty ground. Half a pixel is added to y, so the
            // distance is taken from the pixel's middle.
            if (c.getBlue() < 60 && c.getRed() + c.getGreen() > 150)
            {
                fills.push_back ({ std::abs ((float) y + 0.5f - base), c.getGreen() > c.getRed() });
                farthest = std::max (farthest, fills.back().distance);
            }
        }
    EXPECT_GT (line1, 50);
    EXPECT_GT (fill1, 50);
    EXPECT_GT (fill2, 50);
    // Which colour lies where: the nearest quarter to the baseline and the
    // farthest quarter from it.
    int nearFirst = 0, nearSecond = 0, farFirst = 0, farSecond = 0;
    for (const auto& f : fills)
    {
        // Only the outer quarters of the distance are counted, since the colours pass into each
        // other in between. For a farthest pixel at 80, those nearer than 20 and beyond 60 are
        // judged.
        if (f.distance < 0.25f * farthest)
            (f.first ? nearFirst : nearSecond) += 1;
        else if (f.distance > 0.75f * farthest)
            (f.first ? farFirst : farSecond) += 1;
    }
    EXPECT_GT (nearFirst, 20);
    // A share of four to one leaves room for blended edge pixels while it still rules out a fill
    // that is even or runs the other way round. The absolute number makes sure that there are
    // enough pixels to judge.
    EXPECT_GT (nearFirst, 4 * nearSecond) << "Widget Secondary 1 at the baseline";
    EXPECT_GT (farSecond, 20);
    EXPECT_GT (farSecond, 4 * farFirst) << "Widget Secondary 2 at the extremes";
}

TEST (LumaroSpectralWarp, APatchLoadHandsTheEditorsAndDisplaysTheNewCurves)
{
    SynthesisRig rig;
    SynthesisInterface& page = rig.page();
    // Two loads before the interface hears of them: neither curve the
    // editor was given may go before it has taken the new one.
    LineGenerator* given = page.getSpectralWarpEditor (1)->getLineEditor().getModel();
    rig.plugin.setCustomWarp (1, SynthBase::defaultCustomWarpJson());
    rig.plugin.setCustomWarp (1, SynthBase::defaultCustomWarpJson());
    // The interface has not been told yet, so the editor has to go on with the curve it was given
    // first. Reading its number of points on the next line needs that object to be alive, two
    // replacements later.
    EXPECT_EQ (page.getSpectralWarpEditor (1)->getLineEditor().getModel(), given);
    EXPECT_GT (given->getNumPoints(), 0) << "still a live curve";
    // The update is the moment at which the editor lets go of the old curve and takes the engine's
    // current one.
    rig.editor->updateFullGui();
    EXPECT_EQ (page.getSpectralWarpEditor (1)->getLineEditor().getModel(), rig.plugin.getCustomWarp (1));
}

TEST (LumaroSampleSection, StoredDestinationsPastTheMenuShowTheirNamesAndStayAsStored)
{
    // Destination values 0 to 13 and their labels; the menu and the arrows
    // offer the first five, a preset may hold any.
    const char* const shown[] = { "FILTER 1",   "FILTER 2", "FILTER 1+2", "EFFECTS",    "DIRECT OUT",
                                  "CHORUS",     "COMPRESSOR", "DELAY",    "DISTORTION", "EQ",
                                  "FX FILTER",  "FLANGER",  "PHASER",     "REVERB" };
    SynthesisRig rig;
    FullInterface& frame = *rig.editor->getFullInterface();
    SampleSection& sample = *rig.page().getSampleSection();
    for (int d = 0; d < 14; ++d)
    {
        // The controls are set directly and then read by the whole interface, so no selector had a
        // say in the value. The checks on the controls afterwards show that displaying a number
        // past the menu does not write another one back.
        rig.plugin.getControls().at ("sample_destination")->set ((float) d);
        rig.plugin.getControls().at ("osc_2_destination")->set ((float) d);
        frame.setAllValues (rig.plugin.getControls());
        EXPECT_EQ (sample.getDestination(), d);
        EXPECT_EQ (sample.getDestinationText(), shown[d]) << d;
        EXPECT_EQ (rig.osc (1).getDestinationText(), shown[d]) << d;
        EXPECT_EQ (rig.control ("sample_destination"), (float) d);
        EXPECT_EQ (rig.control ("osc_2_destination"), (float) d);
    }

    // A stored 9 reaches the page as 9: the sampler feeds neither filter.
    rig.plugin.getControls().at ("sample_destination")->set (9.0f);
    frame.setAllValues (rig.plugin.getControls());
    EXPECT_EQ (sample.getDestinationText(), "EQ");
    EXPECT_FALSE (rig.filter (0).getInputButton (3)->getToggleState());
    EXPECT_FALSE (rig.filter (1).getInputButton (3)->getToggleState());
    EXPECT_EQ (rig.control ("sample_destination"), 9.0f);

    // Saved and loaded it stays 9 and shows its name in the new editor.
    juce::MemoryBlock state;
    // The state goes through the bytes a host would store, into a second synth with an editor of
    // its own, so nothing shown there can come from the first one.
    rig.plugin.getStateInformation (state);
    SynthesisRig loaded;
    loaded.plugin.setStateInformation (state.getData(), (int) state.getSize());
    drainMessages();
    EXPECT_EQ (loaded.control ("sample_destination"), 9.0f);
    EXPECT_EQ (loaded.page().getSampleSection()->getDestinationText(), "EQ");

    // The arrows step through the first five only: (9 + 1) mod 5 and
    // (9 + 4) mod 5.
    SampleSection& section = *loaded.page().getSampleSection();
    struct Step
    {
        const char* button;
        int from, to;
    };
    // The step is taken before the remainder: from 7 the next one is 8 mod 5 = 3. From 0 the
    // previous one is 4 mod 5 = 4, which is why 4 is added instead of 1 being taken off; a
    // negative remainder cannot arise.
    for (const Step s : { Step { "Next Destination", 9, 0 }, Step { "Prev Destination", 9, 3 },
                          Step { "Next Destination", 7, 3 }, Step { "Prev Destination", 0, 4 } })
    {
        section.setDestination (s.from);
        juce::Button* arrow = nullptr;
        for (auto* child : section.getChildren())
            if (child->getName() == s.button)
                arrow = dynamic_cast<juce::Button*> (child);
        ASSERT_NE (arrow, nullptr) << s.button;
        // The handler is called directly with the arrow found by its name, so the step is complete
        // when the call returns and no message has to be run.
        section.buttonClicked (arrow);
        EXPECT_EQ (section.getDestination(), s.to) << s.button << " from " << s.from;
        EXPECT_EQ (section.getDestinationText(), shown[s.to]);
        EXPECT_EQ (loaded.control ("sample_destination"), (float) s.to);
    }
}

TEST (LumaroSampleSection, TheStoredPathNamesTheFileLastAskedFor)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    brimvale::test::TemporaryFolder temp;
    EXPECT_EQ (section.currentFile(), juce::File());
    const juce::File first = temp.folder.getChildFile ("kick.2.wav");
    const auto bytes = plainWav (256);
    ASSERT_TRUE (first.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (section.loadFromFile (first).isEmpty());
    EXPECT_EQ (section.currentFile(), first);
    // Only the last extension is taken off, so the dot inside the name stays.
    EXPECT_EQ (section.getSample()->getName(), "kick.2");

    // A file that does not load leaves the sound and its name, while the
    // path already names the file asked for; so does a file that is not
    // there at all.
    const int length = section.getSample()->getLength();
    const juce::File broken = temp.folder.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    EXPECT_FALSE (section.loadFromFile (broken).isEmpty());
    // The path follows the request and the sound follows the success. The two may therefore name
    // different files, and code that reads the path must not take it for the source of the current
    // sound.
    EXPECT_EQ (section.currentFile(), broken);
    EXPECT_EQ (section.getSample()->getName(), "kick.2");
    EXPECT_EQ (section.getSample()->getLength(), length);
    EXPECT_EQ (section.getSelector().getText(), "kick.2");
    const juce::File missing = temp.folder.getChildFile ("gone.wav");
    EXPECT_FALSE (section.loadFromFile (missing).isEmpty());
    EXPECT_EQ (section.currentFile(), missing);
    EXPECT_EQ (section.getSample()->getName(), "kick.2");

    // A library entry takes its sound and name and leaves the path alone.
    LumaroLibrary::Entry entry;
    entry.name = "From The Patch";
    entry.audio = bytes;
    ASSERT_TRUE (section.loadLibraryEntry (entry).isEmpty());
    EXPECT_EQ (section.getSample()->getName(), "From The Patch");
    // An entry has no file behind it, so the path still names the file asked for last, although
    // that one never loaded.
    EXPECT_EQ (section.currentFile(), missing);
}

namespace
{
// The pixels of `image` inside `area` close to `ink`, against the pixels a
// reference fill of `icon` fitted into the same area covers: their overlap
// over their union.
float iconMatch (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink, const juce::Path& icon)
{
    // The reference is drawn white on transparent at the same size as the picture, so both can be
    // compared pixel by pixel. Fitting keeps the icon's proportions and centres it.
    juce::Image reference (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (reference);
        g.setColour (juce::Colours::white);
        g.fillPath (icon, icon.getTransformToScaleToFit (area.toFloat(), true, juce::Justification::centred));
    }
    int both = 0, either = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour c = image.getPixelAt (x, y);
            // The ink test allows a total difference of 90 over the three channels, and the
            // reference counts a pixel from about half coverage on. Soft edges thus fall on either
            // side in much the same way.
            const bool drawn = std::abs (c.getRed() - ink.getRed()) + std::abs (c.getGreen() - ink.getGreen())
                                   + std::abs (c.getBlue() - ink.getBlue())
                               < 90;
            const bool expected = reference.getPixelAt (x, y).getAlpha() > 128;
            both += drawn && expected ? 1 : 0;
            either += drawn || expected ? 1 : 0;
        }
    // An overlap of 300 pixels in a union of 400 gives 0.75, so ink that is too much lowers the
    // result as well as ink that is lacking. If neither picture has any, the result is 0 and no
    // division by zero takes place.
    return either > 0 ? (float) both / (float) either : 0.0f;
}
} // namespace

namespace
{
// A filter panel alone, of the synthesis page or of the effects page, with
// no engine outputs to read.
std::unique_ptr<FilterSection> filterSectionOf (bool synthesisPage)
{
    // The two pages use different constructors: the synthesis page's filter is numbered and takes
    // two maps of outputs, the effects one is known as "fx" and takes one. Empty maps leave the
    // panel without anything to follow.
    if (synthesisPage)
        return std::make_unique<FilterSection> (1, FilterSection::OutputMap {}, FilterSection::OutputMap {});
    return std::make_unique<FilterSection> (juce::String ("fx"), FilterSection::OutputMap {});
}
} // namespace

TEST (LumaroSynthesis, TheBlendBarsEndsShowWhatEachModelAndStyleBlendsBetween)
{
    struct Case
    {
        int model, style;
        juce::Path left, right;
    };
    const Case cases[] = {
        { 0, 0, Paths::lowPass (0.1f), Paths::highPass() },  // Analog 12dB
        { 3, 3, Paths::midBand(), Paths::notch() },          // Digital Notch Spread
        { 4, 1, Paths::lowPass (0.1f), Paths::midBand() },   // Diode Low Cut
        { 5, 0, Paths::leftArrow(), Paths::rightArrow() },   // Formant
        { 6, 0, Paths::lowPass (0.1f), Paths::highPass() },  // Comb Low High Comb
        { 6, 2, Paths::peak(), Paths::wideBand() },          // Comb Low High Flange-
        { 6, 4, Paths::midBand(), Paths::notch() },          // Comb Band Spread Flange+
        { 7, 1, Paths::bandPeak(), Paths::comb() },          // Phaser Negative
    };
    for (bool synthesisPage : { true, false })
    {
        brimvale::test::LumaroTestHost host (700, 400);
        std::unique_ptr<FilterSection> section = filterSectionOf (synthesisPage);
        host.addAndMakeVisible (*section);
        section->setSkinValues (host.skin, true);
        section->setBounds (0, 0, synthesisPage ? 420 : 700, synthesisPage ? 300 : 200);
        const juce::Colour ink = section->findColour (Skin::kBodyText, true);
        // The cases cover each way the pair of icons is chosen: by the model alone, as for the
        // formant, and by the style within a model, as for the three comb ones. One panel goes
        // through all of them, so an icon left from the case before would be seen.
        for (const Case& c : cases)
        {
            section->selectModelStyle (c.model, c.style);
            ASSERT_EQ (section->getModel(), c.model);
            ASSERT_EQ (section->getStyle(), c.style);
            // Drawn four times over, so that the small icons hold enough pixels.
            constexpr int scale = 4;
            juce::Image image (juce::Image::ARGB, scale * section->getWidth(), scale * section->getHeight(), true);
            {
                juce::Graphics g (image);
                // The panel paints in its own units and the transform enlarges the result, so the
                // layout is the same as on the screen and only the number of pixels grows, 16
                // times for each icon.
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                section->paintBackground (g);
            }
            auto areas = section->blendIconBounds();
            // A copy in the panel's own units is kept for the comparisons with the bar, before the
            // areas are enlarged to match the picture.
            const auto layout = areas;
            for (auto& area : areas)
                area = area * scale;
            ASSERT_FALSE (layout[0].isEmpty());
            EXPECT_TRUE (section->getLocalBounds().contains (layout[0]) && section->getLocalBounds().contains (layout[1]));
            // The icons flank the bar, one at each end.
            const auto bar = section->getSlider ("_blend")->getBounds();
            EXPECT_LE (layout[0].getX(), bar.getX()) << synthesisPage;
            EXPECT_GE (layout[1].getRight(), bar.getRight()) << synthesisPage;
            const std::string what = std::to_string (c.model) + "/" + std::to_string (c.style) + (synthesisPage ? " page" : " fx");
            EXPECT_GT (iconMatch (image, areas[0], ink, c.left), 0.75f) << what << " left";
            EXPECT_GT (iconMatch (image, areas[1], ink, c.right), 0.75f) << what << " right";
            // The two ends differ: the left icon is not the right one.
            EXPECT_LT (iconMatch (image, areas[0], ink, c.right), 0.6f) << what;
        }
    }
}

// The response's screen is its own background, laid once over the body: a
// see-through screen colour shows the body through it.
TEST (LumaroSynthesis, TheFilterResponsesScreenIsLaidOnceOverTheBody)
{
    for (bool synthesisPage : { true, false })
    {
        brimvale::test::LumaroTestHost host (700, 400);
        std::unique_ptr<FilterSection> section = filterSectionOf (synthesisPage);
        host.addAndMakeVisible (*section);
        section->setSkinValues (host.skin, true);
        section->setBounds (0, 0, synthesisPage ? 420 : 700, synthesisPage ? 300 : 200);
        // The screen is about half see-through, so the number of layers shows. The red channel
        // goes from 32 to about 128 with one layer and to about 176 with two, far beyond the
        // tolerance of 2.
        const juce::Colour body (0xff204060), screen (0x80e0c020);
        section->setColour (Skin::kBody, body);
        section->setColour (Skin::kWidgetBackground, screen);
        FilterResponse* response = section->getResponse();
        ASSERT_NE (response, nullptr);
        // Confirms that the response finds the colour set on the panel; with its own colour the
        // expected blend would be wrong for another reason.
        ASSERT_EQ (response->findColour (Skin::kWidgetBackground, true), screen);
        juce::Image image (juce::Image::ARGB, section->getWidth(), section->getHeight(), true);
        {
            juce::Graphics g (image);
            section->paintBackground (g);
        }
        // The centre of the response is well away from its edges and rounded corners. Only the
        // background is painted here, so no curve crosses the point.
        const auto centre = response->getBounds().getCentre();
        const juce::Colour once = body.overlaidWith (screen);
        const juce::Colour seen = image.getPixelAt (centre.x, centre.y);
        EXPECT_NEAR (seen.getRed(), once.getRed(), 2) << synthesisPage;
        EXPECT_NEAR (seen.getGreen(), once.getGreen(), 2) << synthesisPage;
        EXPECT_NEAR (seen.getBlue(), once.getBlue(), 2) << synthesisPage;
    }
}

// The response's place takes the margin in whole pixels also where the
// overlap is less the margin: a margin of 4.6 moves nothing from 4.
TEST (LumaroSynthesis, TheFilterResponseIsPlacedWithTheMarginInWholePixels)
{
    for (bool synthesisPage : { true, false })
        for (float margin : { 4.0f, 4.6f, 3.5f, 6.9f })
        {
            SCOPED_TRACE (std::string (synthesisPage ? "page " : "fx ") + std::to_string (margin));
            brimvale::test::LumaroTestHost host (700, 400);
            std::unique_ptr<FilterSection> section = filterSectionOf (synthesisPage);
            host.addAndMakeVisible (*section);
            section->setSkinValues (host.skin, true);
            // The margin is replaced after the skin was applied, which would overwrite it, and
            // before the bounds are set, as the layout is worked out then.
            section->setSkinValue (Skin::kWidgetMargin, margin);
            const int W = synthesisPage ? 420 : 700, H = synthesisPage ? 300 : 200;
            section->setBounds (0, 0, W, H);
            const int T = (int) section->findValue (Skin::kTitleWidth), K = (int) section->findValue (Skin::kKnobSectionHeight);
            const int S = (int) section->findValue (Skin::kSliderWidth);
            // D is what the overlap exceeds the margin by, with the margin already cut: an overlap
            // of 6 and a margin of 4.6 give D = 2 and not 1.4. If the fraction were kept, it would
            // be multiplied by the 2 and the 4 in the formulas below and move the response by
            // whole pixels.
            const int M = (int) margin, O = section->getSliderOverlap(), D = O - M;
            ASSERT_GT (S, 0);
            juce::Rectangle<int> expected;
            if (synthesisPage)
                expected = { M, T + S - O - D, W + O + D - S - 2 * M, H - K - T + 2 * (D + O - S) };
            else
            {
                // On the effects page the response lies to the right of the title and the knobs:
                // the width after the title, less three margins, is halved, and two margins are
                // added. This sum is rounded once, while the synthesis page needs whole numbers
                // only.
                const int L = T + (int) std::round ((float) (std::max (0, W - T) - 3 * M) * 0.5f + (float) (2 * M));
                expected = { L, S - 2 * D, W - L + 2 * D - S, H + 4 * D - 2 * S };
            }
            EXPECT_EQ (section->getResponse()->getBounds(), expected);
        }
}

// The response is lit exactly while its filter is on, from the first
// moment: a fresh panel whose filter is off draws only the grey curve.
TEST (LumaroSynthesis, AFilterResponseIsLitExactlyWhileItsFilterIsOn)
{
    for (bool synthesisPage : { true, false })
    {
        SCOPED_TRACE (synthesisPage ? "page" : "fx");
        brimvale::test::LumaroTestHost host (700, 400);
        std::unique_ptr<FilterSection> section = filterSectionOf (synthesisPage);
        const std::string power = synthesisPage ? "filter_1_on" : "filter_fx_on";
        // The premise that the filter starts switched off is checked first, since the two lines
        // after it are about a panel that nobody has touched yet.
        ASSERT_FALSE (section->getPowerButton()->getToggleState());
        EXPECT_FALSE (section->isActive());
        EXPECT_FALSE (section->getResponse()->isActive()) << "a fresh panel's filter is off";
        host.addAndMakeVisible (*section);
        for (float on : { 1.0f, 0.0f, 1.0f, 0.0f })
        {
            host.plugin.valueChanged (power, on);
            // The panel learns of the power only through the controls, as it does on a loaded
            // patch, and has to pass it on to the response. The sequence switches on and off
            // twice, so both directions are seen from either state.
            section->setAllValues (host.plugin.getControls());
            EXPECT_EQ (section->isActive(), on != 0.0f) << on;
            EXPECT_EQ (section->getResponse()->isActive(), on != 0.0f) << on;
        }
    }

    // In the editor: the lit curve shows through the off overlay only while
    // the filter is on.
    SynthesisRig rig;
    for (int i : { 0, 1 })
    {
        SCOPED_TRACE (i);
        FilterSection& f = rig.filter (i);
        FilterResponse* response = f.getResponse();
        const juce::Colour lit = response->findColour (Skin::kWidgetPrimary1, true);
        const juce::Colour grey = response->findColour (Skin::kWidgetPrimaryDisabled, true);
        const juce::Colour back = f.findColour (Skin::kBackground, true);
        // A panel that is off is covered by its background colour at four fifths of its opacity.
        // What the curve looks like under this cover is worked out below by laying the same colour
        // over the curve's own.
        const juce::Colour veil = back.withAlpha ((juce::uint8) std::lround ((float) back.getAlpha() * 0.8f));
        auto count = [&] (const juce::Image& picture, juce::Colour colour) {
            const auto area = rig.editor->getLocalArea (response, response->getLocalBounds());
            int n = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    const juce::Colour c = picture.getPixelAt (x, y);
                    // The tolerance is small, as two blended colours have to be told apart here:
                    // the lit and the grey curve under the same cover.
                    n += std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                             + std::abs (c.getBlue() - colour.getBlue())
                         < 6;
                }
            return n;
        };
        // Takes the state the button is in and then its opposite, so both are covered whichever
        // one the filter starts with.
        for (bool on : { f.getPowerButton()->getToggleState(), ! f.getPowerButton()->getToggleState() })
        {
            f.getPowerButton()->setToggleState (on, juce::sendNotificationSync);
            drainMessages();
            EXPECT_EQ (response->isActive(), on);
            const juce::Image picture = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);
            if (on)
            {
                EXPECT_GT (count (picture, lit), 0) << "lit";
                continue;
            }
            // Off means both that no trace of the lit colour is left and that the grey curve is
            // there; an empty response would meet only the first.
            EXPECT_EQ (count (picture, lit.overlaidWith (veil)), 0) << "no lit curve under the overlay";
            EXPECT_GT (count (picture, grey.overlaidWith (veil)), 0) << "the grey curve under the overlay";
        }
    }
}

TEST (LumaroSynthesis, APanelCastsItsShadowOnlyWhileItIsOn)
{
    SynthesisRig rig;
    const auto shadowPixels = [] (SynthSection& section) {
        // A shadow falls outside the panel's bounds, so the picture has 10 pixels more on each
        // side and the origin is moved in by the same amount. Drawn without this border, the part
        // beyond the left and top edges would be cut off.
        juce::Image image (juce::Image::ARGB, section.getWidth() + 20, section.getHeight() + 20, true);
        {
            juce::Graphics g (image);
            g.setOrigin (10, 10);
            section.paintShadow (g);
        }
        int drawn = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return drawn;
    };
    for (SynthSection* section : std::initializer_list<SynthSection*> { &rig.filter (0), rig.page().getSampleSection() })
    {
        section->setActive (true);
        EXPECT_GT (shadowPixels (*section), 0) << section->getName();
        section->setActive (false);
        EXPECT_EQ (shadowPixels (*section), 0) << section->getName();
        // The panels belong to the rig and are left switched on again.
        section->setActive (true);
    }
}

namespace
{
// Takes the menus the frame would open, for a test to choose from.
struct TakenLumaroMenus
{
    // While an object of this type lives, menus are stored instead of shown; the destructor gives
    // the frame its own behaviour back. Each stored request keeps its items and its `choose`
    // function, so a test can choose from it as often as it likes.
    TakenLumaroMenus()
    {
        FullInterface::setPopupChoiceHook ([this] (FullInterface::PopupChoiceRequest r) { menus.push_back (std::move (r)); });
    }
    ~TakenLumaroMenus() { FullInterface::setPopupChoiceHook (nullptr); }
    std::vector<FullInterface::PopupChoiceRequest> menus;
};
} // namespace

// The filter's model menu: one group per model, named and ticked for the
// current model; under each its styles, numbered on from 1 across all
// models (Analog 1-5 ... Phaser 31-32) and ticked where the style index is
// the current one. A chosen id sets the model and style it stands for and
// writes both controls; an id past 32 changes nothing.
TEST (LumaroFilterSection, TheModelMenuListsEveryModelsStylesUnderOneRunningNumber)
{
    SynthesisRig rig;
    FilterSection& filter = rig.filter (0);
    // Dirty has the ids 6 to 10, so 9 is its fourth style, index 3. Neither the first model nor
    // the first style is used, so a tick that merely stays at the top would be noticed.
    filter.selectFromMenuId (9); // Dirty, "Notch Spread"
    ASSERT_EQ (filter.getModel(), 1);
    ASSERT_EQ (filter.getStyle(), 3);
    TakenLumaroMenus taken;
    filter.textMouseDown (brimvale::test::mouseEvent (filter, {}, {}));
    ASSERT_EQ (taken.menus.size(), 1u);
    const PopupItems& tree = taken.menus[0].items;

    const std::vector<std::string> five { "12dB", "24dB", "Notch Blend", "Notch Spread", "B/P/N" };
    const std::vector<std::pair<std::string, std::vector<std::string>>> models {
        { "Analog", five }, { "Dirty", five }, { "Ladder", five }, { "Digital", five },
        { "Diode", { "Low Shelf", "Low Cut" } }, { "Formant", { "AOIE", "AIUO" } },
        { "Comb", { "Low High Comb", "Low High Flange+", "Low High Flange-", "Band Spread Comb", "Band Spread Flange+",
                    "Band Spread Flange-" } },
        { "Phaser", { "Positive", "Negative" } },
    };
    ASSERT_EQ (tree.size(), (int) models.size());
    // The number is raised once per style and not reset between the groups, so it ends one past
    // the last id, at 33. The groups themselves have id 0 and stand for no choice.
    int id = 1;
    for (size_t m = 0; m < models.size(); ++m)
    {
        const PopupItems& group = tree.items[m];
        EXPECT_EQ (group.name, models[m].first);
        EXPECT_EQ (group.id, 0) << group.name;
        EXPECT_EQ (group.selected, m == 1) << group.name;
        ASSERT_EQ (group.size(), (int) models[m].second.size()) << group.name;
        for (size_t s = 0; s < models[m].second.size(); ++s)
        {
            EXPECT_EQ (group.items[s].name, models[m].second[s]) << group.name;
            EXPECT_EQ (group.items[s].id, id++) << group.name << " " << models[m].second[s];
            // The tick under the styles goes by the style's index alone and so appears in each
            // group that has a fourth style; the group's own tick tells which model is meant.
            EXPECT_EQ (group.items[s].selected, s == 3) << group.name << " " << models[m].second[s];
        }
    }
    EXPECT_EQ (id, 33);

    struct Choice
    {
        int id, model, style;
    };
    // Id 28 is the fourth of the comb's 25 to 30, 21 the first of Diode, and 32 the last of all.
    // The 33 has to come last and right after the 1: it changes nothing, and so the pair 0 and 0
    // from the choice before has to remain.
    for (const auto c : { Choice { 28, 6, 3 }, Choice { 21, 4, 0 }, Choice { 32, 7, 1 }, Choice { 1, 0, 0 }, Choice { 33, 0, 0 } })
    {
        taken.menus[0].choose (c.id);
        EXPECT_EQ (filter.getModel(), c.model) << c.id;
        EXPECT_EQ (filter.getStyle(), c.style) << c.id;
        EXPECT_EQ (rig.control ("filter_1_model"), (float) c.model) << c.id;
        EXPECT_EQ (rig.control ("filter_1_style"), (float) c.style) << c.id;
    }
}

// "Load File..." in the sample menu asks with an open dialog titled "Load
// Sample" for "*.wav;*.flac"; the chosen file becomes a sample entry of the
// in-patch library and then the sample. The menu offers no "Add to
// Library", and an entry chosen from it loads that entry.
TEST (LumaroSampleSection, TheMenusLoadFileAddsTheChosenFileToTheLibraryAndLoadsIt)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    auto& library = rig.plugin.getLibrary();
    LumaroLibrary::Entry kick;
    kick.name = "Kick";
    kick.audio = wavBytes (2000, 1, [] (int i) { return 0.5f * (float) std::sin (0.05 * i); });
    library.addEntry (LumaroLibrary::kSamples, kick);
    const size_t entriesBefore = library.entries (LumaroLibrary::kSamples).size();

    brimvale::test::TemporaryFolder temp;
    const juce::File snare = temp.folder.getChildFile ("Snare.wav");
    const auto bytes = wavBytes (3000, 1, [] (int i) { return (i % 50) < 25 ? 0.4f : -0.4f; });
    ASSERT_TRUE (snare.replaceWithData (bytes.getData(), bytes.getSize()));

    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    // Declared before the first assertion that can leave the test, so the hook is reset in any
    // case and before the list it refers to is gone.
    struct HookReset
    {
        ~HookReset() { setFileChoiceHook (nullptr); }
    } resetHook;
    TakenLumaroMenus taken;
    section.textMouseDown (brimvale::test::mouseEvent (section, {}, {}));
    ASSERT_EQ (taken.menus.size(), 1u);
    const PopupItems& menu = taken.menus[0].items;
    ASSERT_GE (menu.size(), 3);
    EXPECT_EQ (menu.items[0].id, 1);
    EXPECT_EQ (menu.items[0].name, "Load File...");
    EXPECT_EQ (menu.items[1].id, -1) << "a separator before the entries, no \"Add to Library\"";
    for (const auto& item : menu.items)
        EXPECT_NE (item.name, "Add to Library");
    EXPECT_EQ (menu.items.back().name, "Kick");

    // Id 1 is the file entry. It only asks for a file; the library and the sample stay as they are
    // until the request's callback is called.
    taken.menus[0].choose (1);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_NE (asked[0].mode, 1) << "an open dialog";
    EXPECT_EQ (asked[0].title, "Load Sample");
    EXPECT_EQ (asked[0].pattern, "*.wav;*.flac");
    asked[0].callback (snare);
    const auto& entries = library.entries (LumaroLibrary::kSamples);
    ASSERT_EQ (entries.size(), entriesBefore + 1);
    EXPECT_TRUE (std::any_of (entries.begin(), entries.end(), [] (const auto& e) { return e.name == "Snare"; }));
    EXPECT_EQ (section.getSelector().getText(), "Snare");
    EXPECT_EQ (section.getSample()->getName(), "Snare");
    // The length of 3000 belongs to the chosen file alone, as the entry added above has 2000
    // frames, so the two lengths show which sound is loaded.
    EXPECT_EQ (section.getSample()->getLength(), 3000);

    // The entry from the same menu loads the entry.
    taken.menus[0].choose (menu.items.back().id);
    EXPECT_EQ (section.getSelector().getText(), "Kick");
    EXPECT_EQ (section.getSample()->getLength(), 2000);
}

// The sample's destination: its click area answers a click (press and
// release) with a menu of the five destinations, where the oscillators'
// selectors open theirs at the press.
TEST (LumaroSampleSection, TheDestinationMenuOpensOnTheClickAndOffersFiveDestinations)
{
    SynthesisRig rig;
    SampleSection& section = *rig.page().getSampleSection();
    TakenLumaroMenus taken;
    juce::Button& button = section.getDestinationButton();
    // A button's mouse handlers are not public in its own class but can be called through its base
    // class, which is what this reference is for.
    juce::Component& area = button;
    const juce::Point<float> centre = area.getLocalBounds().getCentre().toFloat();
    area.mouseDown (brimvale::test::mouseEvent (area, centre, centre));
    EXPECT_TRUE (taken.menus.empty()) << "nothing opens at the press";
    // Press and release at the same point inside the button make a click. The menu is there at
    // once, with no message to wait for, because the release calls the listeners itself.
    area.mouseUp (brimvale::test::mouseEvent (area, centre, centre));
    ASSERT_EQ (taken.menus.size(), 1u);
    const PopupItems& menu = taken.menus[0].items;
    const std::vector<std::string> names { "Filter 1", "Filter 2", "Filter 1+2", "Effects", "Direct Out" };
    ASSERT_EQ (menu.size(), (int) names.size());
    for (int i = 0; i < menu.size(); ++i)
    {
        EXPECT_EQ (menu.items[(size_t) i].id, i);
        EXPECT_EQ (menu.items[(size_t) i].name, names[(size_t) i]);
        // No item is ticked, not even the current destination, which the panel shows in its own
        // text.
        EXPECT_FALSE (menu.items[(size_t) i].selected);
    }
    EXPECT_EQ (taken.menus[0].position, juce::Point<int> (button.getX(), button.getBottom()));
    // The ids of this menu are the destination numbers themselves, from 0 on, so the choice of 2
    // is written to the control unchanged.
    taken.menus[0].choose (2);
    EXPECT_EQ (section.getDestinationText(), "FILTER 1+2");
    EXPECT_EQ (rig.control ("sample_destination"), 2.0f);
}
