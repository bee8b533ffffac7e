// Lumaro's wavetable editor as a whole: the frame swaps it in for an
// oscillator and back, the component list and the timeline change the
// model through it, each component type opens its overlay, overlay edits
// reach the frames the oscillator plays (one frame while dragging, all at
// the end), an empty table draws nothing, and the spectrum displays' zoom,
// scale and title.

#include "GuiTestSupport.h"
#include "LumaroEditorRig.h"
#include "LumaroEditorSearch.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/sections/OscillatorSection.h"
#include "hosted/lumaro/interface/sections/SaveSection.h"
#include "hosted/lumaro/interface/sections/SynthesisInterface.h"
#include "hosted/lumaro/interface/wavetable/WaveSourceOverlay.h"
#include "hosted/lumaro/interface/wavetable/WavetableEditSection.h"
#include "hosted/lumaro/interface/wavetable/WavetableOverlayFactory.h"
#include "hosted/lumaro/interface/wavetable/WaveSourceEditor.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/wavetable/Wavetable.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_lumaro;
using brimvale::test::distinctColours;
using brimvale::test::openLumaroInFullView;

namespace
{
// Adds two lookups to the shared rig. It has the same short name as brimvale::test::EditorRig, so
// the full size view test spells that one out in full.
struct EditorRig : brimvale::test::LumaroEditorRig
{
    // Hands out a reference to the engine's own table, not a copy: a test takes it once and sees
    // later renders through it, such as a new frame count.
    const rozoz::Wavetable& playedTable (int oscillator)
    {
        return *dynamic_cast<rozoz::Wavetable*> (plugin.getEngine().getWavetable (oscillator));
    }
    // Finds the button by its component name among the oscillator section's direct children, so
    // renaming the button or nesting it deeper breaks the tests. The result is null when nothing
    // matches, which the caller asserts on.
    juce::Button* editButton (int oscillator)
    {
        OscillatorSection* osc = frame().getSynthesisInterface()->getOscillatorSection (oscillator);
        for (juce::Component* child : osc->getChildren())
            if (child->getName() == "edit")
                return dynamic_cast<juce::Button*> (child);
        return nullptr;
    }
};

// A section on its own, under a host that gives it the synth and skin.
struct SectionRig
{
    // A null creator stands for the one the host's plugin keeps for oscillator 0. The initialiser
    // reads host.plugin, which works because host is declared, and so built, before section.
    explicit SectionRig (WavetableCreator* creator = nullptr)
        : host (1400, 772), section (0, creator != nullptr ? creator : host.plugin.getWavetableCreator (0))
    {
        // The skin, the parent and the bounds come first, so that reset() fills a section that
        // already has its sizes and can reach the synth.
        section.setSkinValues (host.skin, false);
        host.addAndMakeVisible (section);
        section.setBounds (host.getLocalBounds());
        section.reset();
    }

    // Declared first so that it is destroyed last: the section holds a creator that may belong to
    // this host's plugin.
    brimvale::test::LumaroTestHost host;
    WavetableEditSection section;
};

// Copies one cycle out of the current block. The copy matters: edits rewrite the frames in place,
// so a kept pointer would show the new samples and a before and after comparison would find no
// difference.
std::vector<float> frameOf (const rozoz::Wavetable& table, int frame)
{
    const auto& f = table.currentBlock().frames[(size_t) frame];
    return { f.cycle, f.cycle + kWaveFrameSize };
}

// Needs a model with at least one group, one component and one keyframe, as the init group has.
WavetableKeyframe* firstKeyframe (WavetableCreator& creator)
{
    return creator.group (0)->component (0)->keyframe (0);
}
} // namespace

// Walks the round trip three times on one frame, so the second and third oscillators also show
// that leaving an editor restored a state from which another can open.
TEST (LumaroWavetableEditSection, OpensInTheFrameForEachOscillatorAndExitsBack)
{
    EditorRig rig;
    FullInterface& frame = rig.frame();
    for (int osc = 0; osc < 3; ++osc)
    {
        SCOPED_TRACE (osc);
        juce::Button* edit = rig.editButton (osc);
        ASSERT_NE (edit, nullptr);
        // The click handler is called directly, so the swap has happened by the next line and no
        // messages need to be run.
        frame.getSynthesisInterface()->getOscillatorSection (osc)->buttonClicked (edit);

        WavetableEditSection* section = frame.findWavetableEditSection (osc);
        ASSERT_NE (section, nullptr) << "made on first use";
        // Oscillators count from 0 in the code and from 1 in the name: index 0 gives "oscillator
        // 1".
        EXPECT_EQ (section->getName(), "oscillator " + juce::String (osc + 1));
        EXPECT_EQ (section->getCreator(), rig.plugin.getWavetableCreator (osc));
        EXPECT_EQ (frame.getShownWavetableEditor(), osc);
        EXPECT_TRUE (section->isVisible());
        EXPECT_FALSE (frame.getSynthesisInterface()->isVisible());
        EXPECT_FALSE (frame.getHeader()->isVisible());
        EXPECT_FALSE (frame.getKeyboardInterface()->isVisible());
        // The editor keeps the active area's left edge, width and height and moves up to the top,
        // where the header is now hidden.
        EXPECT_EQ (section->getBounds(), frame.getActiveArea().withY (0));
        // The editor draws through the frame's render pass.
        const juce::Image picture = rig.snapshot();
        // Child bounds are relative to the section, so the section's position is added to reach
        // the picture's coordinates. More than two colours rules out a flat fill with a single
        // line colour on it.
        EXPECT_GT (distinctColours (picture, section->getOscillatorWave().getBounds() + section->getPosition()), 2);
        EXPECT_GT (distinctColours (picture, section->getLowerArea() + section->getPosition()), 2);

        section->buttonClicked (&section->getExitButton());
        // -1 is the index for the main view, with no wavetable editor shown.
        EXPECT_EQ (frame.getShownWavetableEditor(), -1);
        EXPECT_FALSE (section->isVisible());
        EXPECT_TRUE (frame.getSynthesisInterface()->isVisible());
        EXPECT_TRUE (frame.getHeader()->isVisible());
        EXPECT_FALSE (frame.getEffectsInterface()->isVisible()) << "the main view comes back as it was";
        // The pointer must match the one found after the click: coming back to an oscillator
        // reuses its editor instead of building a second one.
        EXPECT_EQ (frame.getWavetableEditSection (osc), section) << "one editor per oscillator";
    }
}

TEST (LumaroWavetableEditSection, TheMainViewComesBackOnTheTabItShowed)
{
    EditorRig rig;
    FullInterface& frame = rig.frame();
    // Tab 1 is the effects view. Starting from it shows that closing an editor restores the tab
    // that was up, not simply the first one.
    frame.tabSelected (1);
    frame.showWavetableEditSection (2);
    EXPECT_FALSE (frame.getEffectsInterface()->isVisible());
    // Goes straight from one editor to another without passing through the main view, so the frame
    // itself has to hide the first.
    frame.showWavetableEditSection (0);
    EXPECT_TRUE (frame.findWavetableEditSection (0)->isVisible());
    EXPECT_FALSE (frame.findWavetableEditSection (2)->isVisible()) << "one editor at a time";
    frame.showWavetableEditSection (-1);
    EXPECT_TRUE (frame.getEffectsInterface()->isVisible());
    EXPECT_FALSE (frame.getSynthesisInterface()->isVisible());
    // Valid indices are 0 to 2. Values on both sides of that range give no editor, so callers have
    // to test for null.
    for (int bad : { -1, 3, 7 })
        EXPECT_EQ (frame.getWavetableEditSection (bad), nullptr);
    // A request out of range must leave the main view up and not record 5 as the shown editor.
    frame.showWavetableEditSection (5);
    EXPECT_EQ (frame.getShownWavetableEditor(), -1);
    // Audio for an oscillator that has no table is let go, and nothing is
    // reported loaded.
    auto audio = std::make_unique<juce::MemoryInputStream> (juce::MemoryBlock (64), true);
    // The stream is moved in, so the callee owns it even when it refuses the index.
    EXPECT_FALSE (frame.loadAudioAsWavetable (5, "none", std::move (audio), 0));
    EXPECT_TRUE (frame.getWavetableJson (5).is_null());

    // "Save As Wavetable" opens the save dialog for this oscillator's table.
    WavetableEditSection& editor = *frame.findWavetableEditSection (2);
    // Editor 2 is hidden at this point, yet its menu still has to act on oscillator 2's table and
    // not on that of the editor shown last.
    editor.handleMenuChoice (WavetableFileActions::kSaveAsWavetable);
    SaveSection& save = *frame.getSaveSection();
    EXPECT_TRUE (save.isVisible());
    EXPECT_FALSE (save.isSavePresetMode());
    EXPECT_EQ (save.getFileExtension(), "verivivuva");
    EXPECT_EQ (save.getFileData(), rig.plugin.getWavetableCreator (2)->stateToJson());
    save.setVisible (false);
}

TEST (LumaroWavetableEditSection, EveryComponentTypeOpensItsOverlayBoundToTheComponent)
{
    // The factory answers an unknown type with null, below the range as well as above it.
    for (int bad : { -1, 10, 100 })
        EXPECT_EQ (makeOverlayForType (bad), nullptr);

    SectionRig rig;
    WavetableCreator& creator = *rig.section.getCreator();
    for (int type = 0; type < WavetableEditSection::kNumComponentTypes; ++type)
    {
        SCOPED_TRACE (type);
        const auto made = makeOverlayForType (type);
        ASSERT_NE (made, nullptr);
        // Types 0 and 3 share one overlay class, which is why the later cast to WaveSourceOverlay
        // succeeds for both.
        EXPECT_EQ (dynamic_cast<WaveSourceOverlay*> (made.get()) != nullptr, type == 0 || type == 3);

        // The component joins the first group; choosing its keyframe in the
        // timeline shows the overlay of its type with it bound.
        auto component = WavetableComponentFactory::createComponentOfType (type);
        // Both raw pointers are taken before the component is moved into the group. The move hands
        // over ownership but not a new address, so they stay good until the component is deleted
        // below.
        WavetableKeyframe* keyframe = component->insertKeyframe (0);
        WavetableComponent* added = component.get();
        creator.group (0)->addComponent (std::move (component));
        // The component went straight into the model and not through the list, so the section is
        // reset to index it before overlayIndexOf is asked.
        rig.section.reset();
        EXPECT_EQ (rig.section.overlayIndexOf (added), type);
        rig.section.getOrganizer().selectSingleKeyframe (keyframe);
        WavetableComponentOverlay* overlay = rig.section.getCurrentOverlay();
        ASSERT_EQ (overlay, rig.section.getOverlay (type));
        EXPECT_EQ (overlay->getEditedComponent(), added);
        EXPECT_TRUE (overlay->isVisible());
        if (auto* wave = dynamic_cast<WaveSourceOverlay*> (overlay))
            EXPECT_EQ ((WavetableComponent*) wave->getEditedSource(), added)
                << "a Shepard tone source is edited as a wave source";

        // Removing it closes its overlay and forgets it.
        rig.section.listComponentRemoving (added);
        EXPECT_EQ (rig.section.getCurrentOverlay(), nullptr);
        EXPECT_EQ (rig.section.overlayIndexOf (added), -1);
        EXPECT_EQ (rig.section.getOverlay (type)->getEditedComponent(), nullptr);
        // The added component is the last in the group, so count minus one removes it and leaves
        // the initial source at index 0 for the next type.
        creator.group (0)->deleteComponent (creator.group (0)->numComponents() - 1);
        rig.section.reset();
    }
}

// Follows one edit from the overlay through the section's render into the engine's table, first as
// a drag in progress and then as a finished one.
TEST (LumaroWavetableEditSection, OverlayEditsReachTheFramesTheOscillatorPlays)
{
    EditorRig rig;
    WavetableEditSection& section = *rig.frame().getWavetableEditSection (0);
    rig.frame().showWavetableEditSection (0);
    WavetableCreator& creator = *section.getCreator();
    auto* source = dynamic_cast<WaveSource*> (creator.group (0)->component (0));
    ASSERT_NE (source, nullptr);
    // A second keyframe at 128: the table has 129 frames.
    source->insertKeyframe (128);
    // The keyframe went directly into the model, so the render is asked for here. The table ends
    // at its last keyframe: positions 0 to 128 make 129 frames.
    section.renderWavetable();
    const rozoz::Wavetable& played = rig.playedTable (0);
    ASSERT_EQ (played.getFrameCount(), 129);

    // Index 1 is the new keyframe at 128. Selecting it binds the overlay to that keyframe, so the
    // edits below leave the one at 0 alone.
    section.getOrganizer().selectSingleKeyframe (source->keyframe (1));
    auto* overlay = dynamic_cast<WaveSourceOverlay*> (section.getCurrentOverlay());
    ASSERT_NE (overlay, nullptr);
    EXPECT_TRUE (section.isTimeDomainObscured()) << "its editor lies over the waveform, which fades";
    // The render during a drag covers the playhead's frame, so the playhead is put on the edited
    // keyframe to make the change visible at frame 128.
    section.getPlayhead().setFrame (128);
    const std::vector<float> before128 = frameOf (played, 128), before64 = frameOf (played, 64);
    // The sounding oscillator keeps its cycles through the edit: the frames
    // are rewritten in the block it plays, whose version stays.
    const int version = played.getVersion();
    // The address is kept together with the version: an edit that swapped in another block would
    // show in one or the other.
    const auto* block = &played.currentBlock();

    // A drag over the waveform editor: a square wave in place of the saw.
    std::vector<float> square ((size_t) kWaveFrameSize);
    for (int i = 0; i < kWaveFrameSize; ++i)
        square[(size_t) i] = i < kWaveFrameSize / 2 ? 0.5f : -0.5f;
    // Loading the values puts the new shape into the editor. The sampleRangeEdited call below is
    // what reports it as an edit.
    overlay->getWaveformEditor().loadValues (square.data());
    // The counters are read just before the edit and compared as differences, because opening the
    // editor and selecting a keyframe may already have rendered.
    const int full = section.getFullRenderCount(), single = section.getFrameRenderCount();
    // The range is inclusive, so it ends at kWaveFrameSize - 1. The last argument tells whether
    // the drag is over; here it is not.
    overlay->sampleRangeEdited (0, kWaveFrameSize - 1, false);
    EXPECT_EQ (section.getFrameRenderCount(), single + 1) << "while dragging only the playhead frame";
    EXPECT_EQ (section.getFullRenderCount(), full);
    EXPECT_NE (frameOf (played, 128), before128);
    // Frame 64 lies halfway between the keyframes at 0 and 128, so its content depends on the
    // edited one. That it is still unchanged proves the full render has not run.
    EXPECT_EQ (frameOf (played, 64), before64) << "the frames between wait for the end of the drag";
    EXPECT_EQ (played.getVersion(), version);
    EXPECT_EQ (&played.currentBlock(), block);

    overlay->sampleRangeEdited (0, kWaveFrameSize - 1, true);
    EXPECT_EQ (section.getFullRenderCount(), full + 1) << "at the end every frame";
    EXPECT_EQ (played.getFrameCount(), 129);
    // The same frame that stood still during the drag must now have moved, as it blends towards
    // the square.
    EXPECT_NE (frameOf (played, 64), before64);
    EXPECT_EQ (played.getVersion(), version);
    EXPECT_EQ (&played.currentBlock(), block);
    // Looks at both keyframes and the frame halfway between them, so a bad value from the blending
    // would show as well as one from the edit.
    for (int f : { 0, 64, 128 })
        for (float s : frameOf (played, f))
            ASSERT_TRUE (std::isfinite (s)) << f;
    // The shown frame is the one at the playhead: the square's halves.
    EXPECT_GT (section.getOscillatorWave().getValue (100), 0.0f);
    // The halves meet at sample 1024 of 2048, so 100 lies in the positive half and 1500 in the
    // negative one.
    EXPECT_LT (section.getOscillatorWave().getValue (1500), 0.0f);
}

TEST (LumaroWavetableEditSection, AnEmptyTableDrawsNothingAndReadsNoFrame)
{
    // The sink and the creator are declared before the rig, so they outlive the section that
    // points to them.
    MemoryFrameSink empty;
    WavetableCreator creator (&empty);
    creator.loadInitGroup();
    // Loading the init group builds the model but stores no frame. This is the state the test
    // needs, so it is checked first.
    ASSERT_EQ (empty.numStoredFrames(), 0);
    SectionRig rig (&creator);
    // Frame 40 does not exist in the empty table. The playhead stays there for the rest of the
    // test, which makes the later check one of a position past the end.
    rig.section.getPlayhead().setFrame (40);
    rig.section.showCurrentFrame();
    EXPECT_FALSE (rig.section.getOscillatorWave().isVisible());
    EXPECT_FALSE (rig.section.getFrequencyAmplitudes().isVisible());
    EXPECT_FALSE (rig.section.getFrequencyPhases().isVisible());
    juce::Image image (juce::Image::ARGB, rig.section.getWidth(), rig.section.getHeight(), true);
    {
        // The picture is not examined. The pass has to run to its end while the table has no frame
        // to read.
        juce::Graphics g (image);
        OpenGlWrapper wrapper (g);
        rig.section.renderOpenGlComponents (wrapper, false);
    }
    // An edit report can arrive before the first render, so it too has to cope with zero frames.
    rig.section.editInProgress();
    rig.section.renderWavetable();
    // The single keyframe at position 0 makes a table of one frame.
    EXPECT_EQ (empty.numStoredFrames(), 1);
    EXPECT_TRUE (rig.section.getOscillatorWave().isVisible()) << "a frame past the end shows the last";
    // With the playhead at 40 and one frame stored, the display falls back to frame 0. A sample
    // from the middle of the cycle is compared with what the sink received.
    EXPECT_NEAR (rig.section.getOscillatorWave().getValue (1024), empty.frames[0][1024], 1e-6f);
}

TEST (LumaroWavetableEditSection, TheWaveAndBothSpectraHaveRoundedCorners)
{
    EditorRig rig;
    FullInterface& frame = rig.frame();
    frame.showWavetableEditSection (0);
    WavetableEditSection* section = frame.findWavetableEditSection (0);
    ASSERT_NE (section, nullptr);
    // Fills the displays before the picture is taken, since an empty one is hidden and would leave
    // no corners to look at.
    section->showCurrentFrame();
    const juce::Image picture = rig.snapshot();
    const juce::Colour body = section->getFrequencyAmplitudes().getBodyColor();
    for (OpenGlComponent* display : { (OpenGlComponent*) &section->getOscillatorWave(),
                                      (OpenGlComponent*) &section->getFrequencyAmplitudes(),
                                      (OpenGlComponent*) &section->getFrequencyPhases() })
    {
        ASSERT_NE (display->getCorners(), nullptr) << display->getName();
        // The pixel test below proves something only when the corners are really round. With a
        // radius near zero the corner pixel would belong to the display.
        ASSERT_GT (section->findValue (Skin::kWidgetRoundedCorner), 2.0f);
        // The outermost corner pixels are the body's colour, as the body
        // around the display is.
        const auto area = rig.editor->getLocalArea (display, display->getLocalBounds());
        // Right and bottom edges lie one past the last pixel, so those corners step back by one:
        // an area from 10 with width 5 has its right edge at 15 and its last pixel at 14.
        for (const juce::Point<int> corner : { area.getTopLeft(), area.getTopRight().translated (-1, 0),
                                               area.getBottomLeft().translated (0, -1),
                                               area.getBottomRight().translated (-1, -1) })
        {
            const juce::Colour shown = picture.getPixelAt (corner.x, corner.y);
            // The differences of the three channels are added up, and a total of 6 is let through
            // for slight blending at the edge.
            EXPECT_LE (std::abs (shown.getRed() - body.getRed()) + std::abs (shown.getGreen() - body.getGreen())
                           + std::abs (shown.getBlue() - body.getBlue()),
                       6)
                << corner.toString();
        }
    }
}

TEST (LumaroWavetableEditSection, SpectrumZoomScaleAndBars)
{
    SectionRig rig;
    WavetableEditSection& section = rig.section;
    // The starting values are pinned because the first menu row below expects the power scale to
    // be on without having set it.
    EXPECT_EQ (section.getFrequencyZoom(), 8.0f);
    EXPECT_TRUE (section.getPowerScale());

    // The settings menu: zoom exactly 1 to 16, the two scales, others nothing.
    const struct
    {
        int id;
        float zoom;
        bool power;
    } choices[] = { { 3, 1.0f, true }, { 7, 16.0f, true }, { 5, 4.0f, true }, { 2, 4.0f, false },
                    { 0, 4.0f, false }, { 8, 4.0f, false }, { 1, 4.0f, true }, { 6, 8.0f, true } };
    // The rows run in order on one section, so each expects what the earlier ones left. Id 5 sets
    // zoom 4, then id 2 clears the power scale and keeps the 4, and id 0 changes neither. From id
    // 3 upwards the zoom doubles: 3 gives 1, 5 gives 4, 7 gives 16.
    for (const auto& c : choices)
    {
        section.handleSettingsChoice (c.id);
        EXPECT_EQ (section.getFrequencyZoom(), c.zoom) << c.id;
        EXPECT_EQ (section.getPowerScale(), c.power) << c.id;
    }

    // The wheel zooms over the two spectra only, never past 1 or 32.
    const auto over = section.getFrequencyPhases().getBounds().getCentre().toFloat();
    // The waveform display serves as a place inside the section but outside both spectra.
    const auto elsewhere = section.getOscillatorWave().getBounds().getCentre().toFloat();
    auto wheel = [&] (juce::Point<float> at, float deltaY) {
        // The empty braces zero the remaining fields, so deltaY is the one movement the handler
        // sees.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        section.mouseWheelMove (brimvale::test::mouseEvent (section, at, at), details);
    };
    // The setter reaches 32, twice the menu's largest zoom. Starting on each bound and turning
    // further outwards shows that the value is held there.
    section.setFrequencyZoom (32.0f);
    wheel (over, 1.0f);
    EXPECT_EQ (section.getFrequencyZoom(), 32.0f);
    section.setFrequencyZoom (1.0f);
    wheel (over, -1.0f);
    EXPECT_EQ (section.getFrequencyZoom(), 1.0f);
    // Starting from 1, a delta of 4/3 must land on 2. This is the one turn of the wheel here whose
    // result is not decided by a bound.
    wheel (over, 4.0f / 3.0f);
    EXPECT_NEAR (section.getFrequencyZoom(), 2.0f, 1e-5f);
    wheel (elsewhere, 1.0f);
    EXPECT_NEAR (section.getFrequencyZoom(), 2.0f, 1e-5f);

    // A sine of amplitude 0.5 on harmonic 3, phase pi: with power and square
    // scale a bin of amplitude a at i shows 2 sqrt (max (i, 1) a / 5) - 1.
    section.setPowerScale (true);
    WavetableCreator& creator = *section.getCreator();
    auto* source = static_cast<WaveSource*> (creator.group (0)->component (0));
    WaveFrame& wave = *source->waveFrameAt (0);
    // A negated cosine is a cosine with its phase shifted by pi. Three whole periods fit the
    // frame, so the energy stays in bin 3 and does not leak into its neighbours.
    for (int n = 0; n < kWaveFrameSize; ++n)
        wave.samples[(size_t) n] = -0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * 3.0f * (float) n
                                                     / (float) kWaveFrameSize);
    // The samples were written by hand, so the spectrum is computed anew. Otherwise the frame
    // would still carry the harmonics of its former shape.
    wave.toFrequencyDomain();
    // The expected heights rest on an amplitude of 0.5, so normalising is switched off to keep the
    // render from rescaling the frame.
    creator.setFullNormalize (false);
    section.renderWavetable();
    // A real cosine splits evenly between a bin and its mirror: 0.5 x 2048 / 2 = 512 in bin 3, and
    // 512 / 2048 = 0.25.
    const float a = 0.25f; // |X[3]| / 2048 of a cosine of amplitude 0.5
    // Worked through: 3 x 0.25 / 5 = 0.15, whose root is about 0.387, and 2 x 0.387 - 1 gives
    // about -0.225.
    EXPECT_NEAR (section.getFrequencyAmplitudes().getY (3, 0), 2.0f * std::sqrt (3.0f * a / 5.0f) - 1.0f, 1e-3f);
    // Bin 0 holds nothing, so the root is 0 and the bar sits at the bottom, -1.
    EXPECT_NEAR (section.getFrequencyAmplitudes().getY (0, 0), -1.0f, 1e-3f);
    // Both values fit the phase divided by pi, with pi folded onto -pi: pi reads -1 and -pi/2
    // reads -0.5.
    EXPECT_NEAR (section.getFrequencyPhases().getY (3, 0), -1.0f, 1e-4f) << "a phase of pi shows at -1";
    EXPECT_NEAR (section.getFrequencyPhases().getY (10, 0), -0.5f, 1e-4f) << "a silent bin shows -pi/2";
}

TEST (LumaroWavetableEditSection, TitleShowsNameAndAuthorAndMenusIgnoreStrayIds)
{
    SectionRig rig;
    WavetableCreator& creator = *rig.section.getCreator();
    creator.setName ("Glass");
    creator.setAuthor ("");
    // The names are set on the creator directly, so the title has to be refreshed by hand after
    // each change.
    rig.section.updatePresetText();
    // With an empty author the title is the bare name, without a dash left hanging behind it.
    EXPECT_EQ (rig.section.getPresetSelector().getText(), "Glass");
    creator.setAuthor ("Mira");
    rig.section.updatePresetText();
    EXPECT_TRUE (rig.section.getPresetSelector().getText().contains ("Glass"));
    EXPECT_TRUE (rig.section.getPresetSelector().getText().contains ("-"));
    EXPECT_TRUE (rig.section.getPresetSelector().getText().endsWith ("Mira"));

    // Without a frame above, saving and stray ids do nothing.
    const nlohmann::json before = creator.stateToJson();
    for (int id : { 0, 1, 6, -1, 99 })
        rig.section.handleMenuChoice (id);
    EXPECT_EQ (creator.stateToJson(), before);
    // The host returns null for the full interface, so there is no main view to go back to and the
    // section has to stay visible.
    rig.section.buttonClicked (&rig.section.getExitButton());
    EXPECT_TRUE (rig.section.isVisible());
    // The gear keeps to the unit square.
    const auto gear = WavetableEditSection::gearShape().getBounds();
    EXPECT_NEAR (gear.getX(), 0.0f, 1e-4f);
    EXPECT_NEAR (gear.getRight(), 1.0f, 1e-4f);
}

TEST (LumaroWavetableEditSection, TheListAndTimelineChangeTheModelThroughTheSection)
{
    EditorRig rig;
    WavetableEditSection& section = *rig.frame().getWavetableEditSection (0);
    rig.frame().showWavetableEditSection (0);
    WavetableCreator& creator = *section.getCreator();
    WavetableComponentList& list = section.getComponentList();
    // The reference is taken before the edits and read after them, so the frame counts below are
    // those of the table the engine holds at that moment.
    const rozoz::Wavetable& played = rig.playedTable (0);
    ASSERT_EQ (creator.numGroups(), 1);

    // A new source group: its overlay opens bound to it and the table renders.
    int renders = section.getFullRenderCount();
    // The argument is the component type. The new group lands at index 1 next to the initial one,
    // and the overlay of type 1 opens without a keyframe being chosen.
    list.addSourceGroup (1);
    ASSERT_EQ (creator.numGroups(), 2);
    WavetableComponent* lineSource = creator.group (1)->component (0);
    EXPECT_EQ (section.getCurrentOverlay(), section.getOverlay (1));
    EXPECT_EQ (section.getCurrentOverlay()->getEditedComponent(), lineSource);
    EXPECT_GT (section.getFullRenderCount(), renders);

    // Two modifiers on the first group, then the second moved above the first.
    list.chooseGroup (0);
    // The list numbers modifiers from 0 while component types count them from 4, so the type minus
    // 4 is passed: 5 becomes 1 and 8 becomes 4.
    list.addModifierToGroup (5 - 4); // wave window
    list.chooseGroup (0);
    list.addModifierToGroup (8 - 4); // wave folder
    // The source and two modifiers make three. New ones are appended, so the window stands at
    // index 1 and the folder at index 2.
    ASSERT_EQ (creator.group (0)->numComponents(), 3);
    EXPECT_EQ (creator.group (0)->component (1)->componentType(), 5);
    renders = section.getFullRenderCount();
    // The list acts on the chosen row, so the folder is chosen first. Moving it up swaps it with
    // the window and leaves the source at index 0.
    list.chooseComponent (0, 2);
    list.moveChosenComponentUp();
    EXPECT_EQ (creator.group (0)->component (1)->componentType(), 8);
    EXPECT_EQ (creator.group (0)->component (2)->componentType(), 5);
    EXPECT_GT (section.getFullRenderCount(), renders) << "a reorder renders again";

    // Its keyframe chosen in the timeline, the folder's overlay shows; removing
    // the folder closes it.
    WavetableComponent* folder = creator.group (0)->component (1);
    section.getOrganizer().selectSingleKeyframe (folder->keyframe (0));
    EXPECT_EQ (section.getCurrentOverlay(), section.getOverlay (8));
    list.chooseComponent (0, 1);
    list.removeChosenComponent();
    EXPECT_EQ (creator.group (0)->numComponents(), 2);
    EXPECT_EQ (section.getCurrentOverlay(), nullptr);
    EXPECT_EQ (section.getOverlay (8)->getEditedComponent(), nullptr);
    // The folder has left the model, so the pointer is just a key to look up here and must not be
    // followed.
    EXPECT_EQ (section.overlayIndexOf (folder), -1);

    // A keyframe made in the timeline's source row lengthens the table.
    WavetableOrganizer& organizer = section.getOrganizer();
    const int before = creator.group (0)->component (0)->numKeyframes();
    // Half the width and half a row below the row offset is the middle of the first row, which
    // belongs to the source.
    organizer.createKeyframeAtPoint (organizer.getWidth() / 2, organizer.getRowOffset() + organizer.rowHeight() / 2);
    WavetableComponent* source = creator.group (0)->component (0);
    ASSERT_EQ (source->numKeyframes(), before + 1);
    // Keyframes are kept in order of position, so the last one is the new one. The middle of the
    // timeline is near frame 128, and the bounds leave room for the row's layout.
    const int position = source->keyframe (source->numKeyframes() - 1)->position;
    EXPECT_GT (position, 100);
    EXPECT_LT (position, 160);
    EXPECT_EQ (played.getFrameCount(), position + 1);

    // Dragging that keyframe moves the playhead and renders nothing; the
    // release renders the whole table at its new length.
    WavetableKeyframe* dragged = source->keyframe (source->numKeyframes() - 1);
    // The marker's bounds are in the organizer's coordinates, the same ones the mouse events below
    // use.
    const auto start = organizer.getMarker (dragged)->getBounds().getCentre().toFloat();
    // An eighth of the width to the left is far less than the half width back to frame 0, so the
    // keyframe stays the last one and still sets the table's length.
    const auto to = start.translated (-(float) organizer.getWidth() / 8.0f, 0.0f);
    renders = section.getFullRenderCount();
    const int singles = section.getFrameRenderCount();
    organizer.mouseDown (brimvale::test::mouseEvent (organizer, start, start));
    organizer.mouseDrag (brimvale::test::mouseEvent (organizer, to, start, juce::ModifierKeys::leftButtonModifier,
                                                     juce::MouseInputSource::defaultPressure, true));
    EXPECT_LT (dragged->position, position);
    EXPECT_EQ (section.getPlayhead().getFrame(), dragged->position) << "the playhead follows the drag";
    // Both counters are checked, as this drag differs from one in an overlay, which does render
    // the playhead's frame.
    EXPECT_EQ (section.getFullRenderCount(), renders);
    EXPECT_EQ (section.getFrameRenderCount(), singles);
    organizer.mouseUp (brimvale::test::mouseEvent (organizer, to, start));
    // Exactly one render for the release: a second one would mean the same change was reported
    // twice.
    EXPECT_EQ (section.getFullRenderCount(), renders + 1);
    EXPECT_EQ (played.getFrameCount(), dragged->position + 1);
    EXPECT_EQ (rig.frame().getAllSliders().at ("osc_1_wave_frame")->getValue(), (double) dragged->position)
        << "the oscillator's frame control follows the playhead";
}

TEST (LumaroWavetableEditSection, ALoadReplacesTheModelUnderABoundOverlaySafely)
{
    SectionRig rig;
    WavetableEditSection& section = rig.section;
    WavetableCreator& creator = *section.getCreator();
    // Binds an overlay to a keyframe that the import is about to replace. Without this the test
    // would not touch the case it is named for.
    section.getOrganizer().selectSingleKeyframe (firstKeyframe (creator));
    ASSERT_NE (section.getCurrentOverlay(), nullptr);

    // A document of a line source: the old source and its keyframe go.
    MemoryFrameSink scratch;
    // This second creator exists to compose a valid document. It writes to its own sink, so
    // nothing of it reaches the plugin's table before the import.
    WavetableCreator other (&scratch);
    other.loadInitGroup();
    // Removes the initial wave source, which leaves the line source as the document's sole
    // component.
    other.group (0)->deleteComponent (0);
    auto line = WavetableComponentFactory::createComponentOfType (1);
    line->insertKeyframe (0);
    line->insertKeyframe (64);
    other.group (0)->addComponent (std::move (line));
    ASSERT_TRUE (section.importWavetableJson (other.stateToJson()));
    EXPECT_EQ (creator.group (0)->component (0)->componentType(), 1);
    EXPECT_EQ (section.getCurrentOverlay(), section.getOverlay (1)) << "the first keyframe of the new model";
    EXPECT_EQ (section.getCurrentOverlay()->getEditedComponent(), creator.group (0)->component (0));
    // The overlay of the old source must have let go of it, since that component no longer exists.
    EXPECT_EQ (section.getOverlay (0)->getEditedComponent(), nullptr);
    // One entry means the old source has also left the index and not just the model.
    EXPECT_EQ (section.numIndexedComponents(), 1);
    section.renderWavetable();
    // The last keyframe is at 64, so 65 frames are stored.
    EXPECT_EQ (creator.getFrameSink().numStoredFrames(), 65);

    // A document that does not load keeps the model and what is shown.
    nlohmann::json broken = other.stateToJson();
    // Everything else in the document is what loaded a moment ago, so the refusal must come from
    // this one position, far past the end of a table.
    broken["groups"][0]["components"][0]["keyframes"][0]["position"] = 1000000;
    ASSERT_FALSE (section.importWavetableJson (broken));
    EXPECT_EQ (creator.group (0)->component (0)->componentType(), 1);
    // The model and the frames rendered from it are both checked, because a load that failed
    // halfway could spoil either.
    EXPECT_EQ (creator.getFrameSink().numStoredFrames(), 65);
}

TEST (LumaroWavetableEditSection, TheCardsFullSizeViewShowsTheEditor)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    // Needs the qualified name, as the plain one would give this file's own rig, which has no full
    // size view to open.
    brimvale::test::EditorRig rig;
    auto& e = rig.e();
    SynthEditor* lumaro = openLumaroInFullView (rig);
    ASSERT_NE (lumaro, nullptr);
    FullInterface& frame = *lumaro->getFullInterface();
    frame.showWavetableEditSection (1);
    WavetableEditSection* section = frame.findWavetableEditSection (1);
    ASSERT_NE (section, nullptr);
    ASSERT_TRUE (section->isVisible());

    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    // The section's areas are converted to the view's coordinates, because the snapshot is of the
    // whole view.
    const auto area = e.fullView->getLocalArea (section, section->getEditArea());
    EXPECT_GT (distinctColours (snapshot, area), 10) << "the wave, its spectra and the overlay are drawn";
    EXPECT_GT (distinctColours (snapshot, e.fullView->getLocalArea (section, section->getLowerArea())), 5);
    // The button's handler is called directly, and the messages are then run so the view has gone
    // by the time it is checked. The section must not be used after this.
    e.fullView->getReturnButton().onClick();
    brimvale::test::drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (LumaroWavetableEditSection, AFileOpenedInTheEditorNamesTheTableAndABadOneKeepsIt)
{
    EditorRig rig;
    WavetableEditSection& section = *rig.frame().getWavetableEditSection (0);
    rig.frame().showWavetableEditSection (0);
    WavetableCreator& creator = *section.getCreator();
    // Used for its unique name: the path it offers is made into a folder and not a file.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    // A document of one Shepard tone source, saved under the name "bell".
    MemoryFrameSink scratch;
    WavetableCreator other (&scratch);
    other.loadInitGroup();
    other.group (0)->deleteComponent (0);
    auto shepard = WavetableComponentFactory::createComponentOfType (3);
    shepard->insertKeyframe (0);
    other.group (0)->addComponent (std::move (shepard));
    const juce::File bell = folder.getFile().getChildFile ("bell.verivivuva");
    ASSERT_TRUE (bell.replaceWithText (other.stateToJson().dump()));
    // The name comes from the file's name without its extension, not from the document, whose
    // creator was never named "bell".
    section.openFile (bell);
    EXPECT_EQ (juce::String (creator.getName()), "bell");
    EXPECT_EQ (section.getPresetSelector().getText(), "bell");
    EXPECT_EQ (section.currentFile(), bell);
    EXPECT_EQ (creator.group (0)->component (0)->componentType(), 3);
    EXPECT_EQ (section.getCurrentOverlay(), section.getOverlay (3));
    // The source has a single keyframe at 0, which for a wave source would give one frame. This
    // type gives the full 257 all the same.
    EXPECT_EQ (rig.playedTable (0).getFrameCount(), 257) << "a Shepard tone source fills the table";
    EXPECT_EQ (rig.frame().getSynthesisInterface()->getOscillatorSection (0)->getFileName(), "bell");

    // Text that is no wavetable: the table and the editor's view of it stay,
    // and the user is told why the file changed nothing.
    const juce::File junk = folder.getFile().getChildFile ("junk.verivivuva");
    ASSERT_TRUE (junk.replaceWithText ("{ not json"));
    section.openFile (junk);
    // Closes the message box and returns its text. The text is compared only when there is a
    // display to show a box on.
    const juce::String told = brimvale::test::closeMessageBox ("Import Wavetable");
    if (brimvale::test::haveDisplay())
    {
        EXPECT_TRUE (told.contains ("\"junk.verivivuva\" was not loaded")) << told;
        EXPECT_TRUE (told.contains ("does not read as a wavetable document")) << told;
    }
    // The name is taken from a file only after it has loaded, so the failed one must not leave
    // "junk" behind here or in currentFile().
    EXPECT_EQ (juce::String (creator.getName()), "bell");
    EXPECT_EQ (section.currentFile(), bell);
    EXPECT_EQ (section.numIndexedComponents(), 1);
    EXPECT_EQ (section.getCurrentOverlay(), section.getOverlay (3)) << "the kept model is shown again";
    EXPECT_GT (section.getOrganizer().getNumMarkers(), 0);
    // TemporaryFile's own clean-up removes a file or an empty folder, so this folder is deleted
    // here together with the files in it.
    folder.getFile().deleteRecursively();
}

// The resynthesis renders while the action runs: when it returns the
// editor already shows the new table, a file source with its two keyframes.
TEST (LumaroWavetableEditSection, AResynthesisShowsTheNewTableWhenItReturns)
{
    SectionRig rig;
    auto& actions = rig.section.getFileActions();
    WavetableCreator& creator = *rig.host.plugin.getWavetableCreator (0);
    // No messages are run between this call and the checks, so a render put off until later would
    // fail them.
    ASSERT_TRUE (actions.resynthesizeToWavetable());
    EXPECT_EQ (creator.getName(), "Resynthesize");
    EXPECT_EQ (rig.section.numIndexedComponents(), 1);
    EXPECT_EQ (rig.section.getOrganizer().getNumMarkers(), 2) << "keyframes at frames 0 and 256";
}

TEST (LumaroWavetableEditSection, FileMenuItemsTwoToFiveImportExportAndResynthesize)
{
    SectionRig rig;
    auto& actions = rig.section.getFileActions();
    WavetableCreator& creator = *rig.host.plugin.getWavetableCreator (0);
    brimvale::test::TemporaryFolder temp;
    std::vector<FileChoiceRequest> asked;
    // The hook receives each request in place of a real dialog. The test then plays the user by
    // calling the stored callback with a file.
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    struct HookReset
    {
        // Clears the hook on every way out, including the early return of a failed ASSERT. As it
        // is declared after the vector, it runs before the vector goes, so the hook never refers
        // to a dead one.
        ~HookReset() { setFileChoiceHook (nullptr); }
    } hookReset;

    const PopupItems menu = WavetableFileActions::menuItems();
    ASSERT_EQ (menu.size(), 5);
    struct Item
    {
        int id;
        const char* text;
        int mode;
    };
    for (const Item& item : { Item { WavetableFileActions::kImportWavetable, "Import Wavetable", 0 },
                              Item { WavetableFileActions::kExportWavetable, "Export Wavetable", 1 },
                              Item { WavetableFileActions::kExportWav, "Export to .wav File", 1 } })
    {
        // Menu ids start at 1, so the item with id 2 is found at index 1.
        EXPECT_EQ (menu.items[(size_t) item.id - 1].name, juce::String (item.text));
        asked.clear();
        actions.handleMenuItem (item.id);
        ASSERT_EQ (asked.size(), 1u) << item.text;
        EXPECT_EQ (asked[0].title, juce::String (item.text));
        // Mode 0 belongs to the item that reads a file and mode 1 to the two that write one.
        EXPECT_EQ (asked[0].mode, item.mode) << item.text;
        EXPECT_EQ (asked[0].initial, juce::File()) << item.text << ": the dialog starts with no file";
    }

    // Item 3 writes the table; item 4 a wave file of its frames.
    const juce::File table = temp.folder.getChildFile (juce::String ("Saved.") + wavetableFileKind);
    asked.clear();
    actions.handleMenuItem (WavetableFileActions::kExportWavetable);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_TRUE (asked[0].pattern.contains (wavetableFileKind));
    // Calling the callback stands for the user confirming the dialog, and the file must exist as
    // soon as it returns.
    asked[0].callback (table);
    ASSERT_TRUE (table.existsAsFile());
    // The last argument turns exceptions off: text that does not parse gives a discarded value,
    // which fails the object check below instead of throwing out of the test.
    const auto written = nlohmann::json::parse (table.loadFileAsString().toStdString(), nullptr, false);
    ASSERT_TRUE (written.is_object());

    const juce::File wave = temp.folder.getChildFile ("Saved.wav");
    asked.clear();
    actions.handleMenuItem (WavetableFileActions::kExportWav);
    ASSERT_EQ (asked.size(), 1u);
    asked[0].callback (wave);
    ASSERT_TRUE (wave.existsAsFile());
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true flag has the stream deleted should
    // the file not open as a wave file.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (wave.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, 0);

    // Item 2 reads the table back, under the file's name.
    ASSERT_NE (creator.getName(), "Saved");
    asked.clear();
    actions.handleMenuItem (WavetableFileActions::kImportWavetable);
    ASSERT_EQ (asked.size(), 1u);
    asked[0].callback (table);
    EXPECT_EQ (creator.getName(), "Saved");
    // The groups alone are compared, since the import has changed the name to that of the file.
    EXPECT_EQ (creator.stateToJson().value ("groups", nlohmann::json()), written.value ("groups", nlohmann::json()));

    // Item 5 renders the current sound into the table.
    asked.clear();
    actions.handleMenuItem (WavetableFileActions::kSynthesizePreset);
    // This item works on the current sound and needs no file, so no request may reach the hook.
    EXPECT_TRUE (asked.empty());
    EXPECT_EQ (creator.getName(), "Resynthesize");
}
