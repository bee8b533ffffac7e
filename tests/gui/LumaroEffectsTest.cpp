// Lumaro's effects page: the order list and the column of effect panels,
// every panel control bound to its synth control, host changes reaching the
// list and the compressor display, the response curves of the flanger and
// the phaser, and stepping through the preset library from the header.

#include "GuiTestSupport.h"
#include "LumaroEditorSearch.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/engine/Distortion.h"
#include "hosted/lumaro/engine/EffectChain.h"
#include "hosted/lumaro/engine/Value.h"
#include "hosted/lumaro/interface/effects/EqualizerResponse.h"
#include "hosted/lumaro/interface/frame/FileChooser.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/HeaderSection.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/modulation/ModulationManager.h"
#include "hosted/lumaro/interface/sections/FilterSection.h"
#include "hosted/lumaro/interface/widgets/ModulationMeter.h"
#include "hosted/lumaro/interface/widgets/PresetMenus.h"
#include "hosted/lumaro/interface/widgets/PresetSelector.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/interface/widgets/TabSelector.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <optional>

using namespace brvl_lumaro;
using brimvale::test::drainMessages;
using brimvale::test::mouseEvent;
using brimvale::test::openLumaroInFullView;
using Chain = rozoz::ReorderableEffectChain;

namespace
{
struct EffectsRig
{
    EffectsRig()
    {
        plugin.prepareToPlay (48000.0, 32);
        editor.reset (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
        editor->setSize (1400, 820);
        // The effects tab.
        auto* tabs = frame().getHeader()->getTabSelector();
        const float x = (float) (tabs->getTabEdge (1) + tabs->getTabEdge (2)) * 0.5f;
        const juce::Point<float> p (x, (float) tabs->getHeight() * 0.5f);
        tabs->mouseDown (mouseEvent (*tabs, p, p));
        tabs->mouseUp (mouseEvent (*tabs, p, p));
        drainMessages();
    }
    ~EffectsRig() { editor.reset(); }

    FullInterface& frame() { return *editor->getFullInterface(); }
    EffectsInterface& page() { return *frame().getEffectsInterface(); }
    DragDropEffectOrder& order() { return *page().getEffectOrder(); }
    float control (const std::string& name) { return plugin.getControls().at (name)->getValue()[0]; }
    // One render pass, as the editor's paint runs it.
    juce::Image render() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
    int positionOf (int effectId)
    {
        for (int i = 0; i < Chain::kNumEffects; ++i)
            if (order().getEffectIndex (i) == effectId)
                return i;
        return -1;
    }
    void setAllEnabled (bool on)
    {
        for (int i = 0; i < Chain::kNumEffects; ++i)
            order().getEffect (i)->getPowerButton()->setToggleState (on, juce::sendNotificationSync);
    }
    // Only this effect on: its panel alone in the column, laid out.
    template <typename Section>
    Section* showOnly (int effectId)
    {
        setAllEnabled (false);
        order().getEffect (positionOf (effectId))->getPowerButton()->setToggleState (true, juce::sendNotificationSync);
        drainMessages();
        return dynamic_cast<Section*> (page().getEffectSection (effectId));
    }
    void press (juce::Component& c, juce::Point<int> at, std::initializer_list<juce::Point<int>> path)
    {
        const auto down = at.toFloat();
        c.mouseDown (mouseEvent (c, down, down));
        juce::Point<float> last = down;
        for (auto p : path)
        {
            last = p.toFloat();
            c.mouseDrag (mouseEvent (c, last, down, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                     juce::MouseInputSource::defaultPressure, true));
        }
        c.mouseUp (mouseEvent (c, last, down));
    }

    // The current sound with some settings changed, loaded as a user loads
    // a preset file (the editor refreshed as after any load).
    bool loadPresetWith (std::initializer_list<std::pair<const char*, double>> settings)
    {
        auto state = plugin.saveToJson();
        for (const auto& [name, value] : settings)
            state["settings"][name] = value;
        juce::TemporaryFile preset (juce::String (".") + presetFileKind);
        std::string error;
        const bool loaded =
            preset.getFile().replaceWithText (state.dump()) && plugin.loadFromFile (preset.getFile(), error);
        drainMessages();
        return loaded;
    }

    void playBlock (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, 32);
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }

    SynthPlugin plugin;
    std::unique_ptr<SynthEditor> editor;
};

// Gestures the host hears from the plug-in.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    int begun = 0, ended = 0, changes = 0;
};

bool allFinite (const OpenGlLineRenderer& line)
{
    for (int i = 0; i < line.getNumPoints(); ++i)
        if (! std::isfinite (line.getXAt (i)) || ! std::isfinite (line.getYAt (i)))
            return false;
    return true;
}
} // namespace

TEST (LumaroEffectsPage, ListsTheNineEffectsInTheEngineOrderAndDragsReorderTheChain)
{
    EffectsRig rig;
    ASSERT_TRUE (rig.page().isVisible());
    const char* panels[] = { "CHORUS", "COMPRESSOR", "DELAY", "DISTORTION", "EQ", "FILTER", "FLANGER", "PHASER", "REVERB" };
    for (int i = 0; i < Chain::kNumEffects; ++i)
    {
        EXPECT_EQ (rig.order().getEffectIndex (i), i);
        EXPECT_EQ (rig.order().getEffect (i)->getName(), juce::String (Chain::effectName (i)));
        EXPECT_EQ (rig.page().getEffectSection (i)->getName(), juce::String (panels[i]));
        // Rows stack top to bottom in the list.
        if (i > 0)
            EXPECT_GT (rig.order().getEffect (i)->getY(), rig.order().getEffect (i - 1)->getBottom());
    }
    EXPECT_EQ (rig.page().getEffectSection (9), nullptr);

    // A row's switch writes the effect's on control and shows its panel.
    rig.setAllEnabled (true);
    for (int i = 0; i < Chain::kNumEffects; ++i)
    {
        EXPECT_EQ (rig.control (std::string (Chain::effectName (i)) + "_on"), 1.0f) << i;
        EXPECT_TRUE (rig.page().getEffectSection (i)->isVisible()) << i;
        EXPECT_TRUE (rig.page().getEffectSection (i)->getActivator()->getToggleState()) << i;
    }

    // Dragging "Reverb" from the bottom to the top, in steps.
    auto& list = rig.order();
    auto* reverbRow = list.getEffect (8);
    const juce::Point<int> start (list.getWidth() / 2, reverbRow->getBounds().getCentreY());
    rig.press (list, start, { { start.x, list.positionTop (6) + 2 }, { start.x, list.positionTop (3) + 2 }, { start.x, 1 } });
    const float code = rig.control ("effect_chain_order");
    const auto decoded = Chain::decodeOrder (code);
    const std::array<int, 9> expected { 8, 0, 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ (decoded, expected);
    EXPECT_EQ (list.getOrder(), expected);
    EXPECT_EQ (reverbRow->getY(), 0);
    // The panels follow: reverb first, chorus right under it.
    auto* reverb = rig.page().getEffectSection (Chain::kReverb);
    auto* chorus = rig.page().getEffectSection (Chain::kChorus);
    EXPECT_EQ (reverb->getY(), 0);
    EXPECT_GT (chorus->getY(), reverb->getBottom() - 1);

    // Disabling the flanger removes its panel and closes the gap; the
    // panel's own switch keeps its state.
    auto* flanger = rig.page().getEffectSection (Chain::kFlanger);
    auto* phaser = rig.page().getEffectSection (Chain::kPhaser);
    const int flangerY = flanger->getY();
    list.getEffect (rig.positionOf (Chain::kFlanger))->getPowerButton()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (flanger->isVisible());
    EXPECT_EQ (rig.control ("flanger_on"), 0.0f);
    EXPECT_EQ (phaser->getY(), flangerY);
    EXPECT_EQ (rig.page().getEffectSection (Chain::kFlanger)->getActivator()->getToggleState(), true);
    // Switching it on again in the list brings the panel back in its place.
    list.getEffect (rig.positionOf (Chain::kFlanger))->getPowerButton()->setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (flanger->isVisible());
    EXPECT_EQ (flanger->getY(), flangerY);
}

TEST (LumaroEffectsPage, DragsStayInsideTheListAndMoveEveryStep)
{
    EffectsRig rig;
    GestureCounter gestures;
    rig.plugin.addListener (&gestures);
    auto& list = rig.order();
    // Below the bottom and above the top: the row stays inside the column.
    const juce::Point<int> chorusAt (list.getWidth() / 2, list.getEffect (0)->getBounds().getCentreY());
    const auto down = chorusAt.toFloat();
    list.mouseDown (mouseEvent (list, down, down));
    auto* chorusRow = list.getEffect (0);
    list.mouseDrag (mouseEvent (list, { down.x, (float) list.getHeight() + 500.0f }, down));
    EXPECT_LE (chorusRow->getBottom(), list.getHeight());
    EXPECT_EQ (list.getEffectIndex (8), Chain::kChorus);
    // Each step wrote the order at once, before the release.
    EXPECT_EQ (Chain::decodeOrder (rig.control ("effect_chain_order"))[8], Chain::kChorus);
    list.mouseDrag (mouseEvent (list, { down.x, -500.0f }, down));
    EXPECT_EQ (chorusRow->getY(), 0);
    EXPECT_EQ (list.getEffectIndex (0), Chain::kChorus);
    list.mouseUp (mouseEvent (list, { down.x, -500.0f }, down));
    EXPECT_EQ (rig.control ("effect_chain_order"), 0.0f);
    EXPECT_EQ (chorusRow->getY(), list.positionTop (0));
    // Each step tells the host the new order; the drag opens no gesture.
    EXPECT_EQ (gestures.begun, 0);
    EXPECT_EQ (gestures.ended, 0);
    EXPECT_GE (gestures.changes, 2);
    rig.plugin.removeListener (&gestures);
}

TEST (LumaroEffectsPage, HostChangesOfTheOrderAndTheSwitchesMoveTheColumn)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    const std::array<int, 9> reversed { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    // Hostile stored codes decode to a permutation too.
    for (float code : { Chain::encodeOrder (reversed), 362879.0f, -5.0f, 1.0e9f })
    {
        rig.plugin.valueChangedExternal ("effect_chain_order", code);
        rig.render();
        EXPECT_EQ (rig.order().getOrder(), Chain::decodeOrder (code)) << code;
    }
    rig.plugin.valueChangedExternal ("effect_chain_order", Chain::encodeOrder (reversed));
    rig.render();
    EXPECT_EQ (rig.order().getOrder(), reversed);
    EXPECT_EQ (rig.page().getEffectSection (Chain::kReverb)->getY(), 0);
    rig.plugin.valueChangedExternal ("reverb_on", 0.0f);
    rig.render();
    EXPECT_FALSE (rig.order().getEffect (0)->isEnabled());
    EXPECT_FALSE (rig.page().getEffectSection (Chain::kReverb)->isVisible());
    EXPECT_EQ (rig.page().getEffectSection (Chain::kPhaser)->getY(), 0);
}

TEST (LumaroEffectsPage, ColumnScrollsOnlyWhenTallerThanThePage)
{
    EffectsRig rig;
    rig.setAllEnabled (false);
    auto* container = rig.page().getContainer();
    EXPECT_EQ (container->getHeight(), 0);
    EXPECT_EQ (rig.page().getScrollBar()->getMaximumRangeLimit(), 0.0);
    for (auto& [name, slider] : container->getAllSliders())
        EXPECT_TRUE (slider->isScrollWheelEnabled()) << name;

    rig.setAllEnabled (true);
    ASSERT_GT (container->getHeight(), rig.page().getViewport().getHeight());
    for (auto& [name, slider] : container->getAllSliders())
        EXPECT_FALSE (slider->isScrollWheelEnabled()) << name;
    // Scrolling keeps its place across a re-layout and is clamped when the
    // column gets shorter.
    rig.page().getViewport().setViewPosition (0, 300);
    rig.page().resized();
    EXPECT_EQ (rig.page().getViewport().getViewPositionY(), 300);
    for (int i = 1; i < Chain::kNumEffects; ++i)
        rig.order().getEffect (i)->getPowerButton()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (rig.page().getViewport().getViewPositionY(), 0);
    // The page's picture is drawn: something besides the background shows.
    const auto image = rig.render();
    std::set<juce::uint32> colours;
    const auto area = rig.editor->getLocalArea (&rig.page(), rig.page().getLocalBounds());
    for (int y = area.getY(); y < area.getBottom(); y += 4)
        for (int x = area.getX(); x < area.getRight(); x += 4)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 4u);
}

TEST (LumaroEffectsPage, EveryPanelsControlsAndDisplaysLieInsideItAndDoNotOverlap)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    for (int id = 0; id < Chain::kNumEffects; ++id)
    {
        auto* section = rig.page().getEffectSection (id);
        const auto inside = section->getLocalBounds();
        std::vector<juce::Component*> shown;
        // The knobs and the displays (their drawing parts follow them).
        for (auto* child : section->getChildren())
            if (child->isVisible()
                && (dynamic_cast<SynthSlider*> (child) != nullptr || dynamic_cast<OpenGlLineRenderer*> (child) != nullptr
                    || dynamic_cast<BarRenderer*> (child) != nullptr || dynamic_cast<CompressorEditor*> (child) != nullptr))
                shown.push_back (child);
        EXPECT_GE (shown.size(), 4u) << section->getName(); // the equalizer shows one band at a time
        // The filter's bars hug its response, and the phaser's blend bar the
        // top of its response: they reach past the panel's edge and over the
        // response's border by at most the bars' overlap.
        const bool filterPanel = dynamic_cast<FilterSection*> (section) != nullptr;
        const int overlap = section->getSliderOverlap();
        auto hugging = [filterPanel] (const juce::Component* c) {
            const auto* slider = dynamic_cast<const SynthSlider*> (c);
            if (slider != nullptr && slider->getName() == "phaser_blend")
                return true;
            return filterPanel && slider != nullptr
                   && (slider->getSliderStyle() == juce::Slider::LinearBar
                       || slider->getSliderStyle() == juce::Slider::LinearBarVertical);
        };
        for (auto* component : shown)
        {
            const auto b = component->getBounds();
            // Hidden aux rate controls of a mono delay are the one empty place.
            if (b.isEmpty() && component->getName().startsWith ("delay_aux"))
                continue;
            EXPECT_FALSE (b.isEmpty()) << section->getName() << " " << component->getName();
            EXPECT_TRUE ((hugging (component) ? inside.expanded (overlap) : inside).contains (b))
                << section->getName() << " " << component->getName() << " " << b.toString();
        }
        // Displays never sit on top of knobs.
        for (auto* display : shown)
            if (dynamic_cast<SynthSlider*> (display) == nullptr)
                for (auto* knob : shown)
                    if (auto* slider = dynamic_cast<SynthSlider*> (knob))
                    {
                        const auto common = display->getBounds().getIntersection (slider->getBounds());
                        if (hugging (slider))
                            EXPECT_LE (std::min (common.getWidth(), common.getHeight()), overlap)
                                << section->getName() << " " << slider->getName();
                        else
                            EXPECT_TRUE (common.isEmpty()) << section->getName() << " " << slider->getName();
                    }
    }
}

TEST (LumaroEffectsPage, EveryPanelControlWritesItsSynthControlAndLoadsBack)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    ASSERT_GT (sliders.size(), 60u);
    for (auto& [name, slider] : sliders)
    {
        ASSERT_TRUE (rig.plugin.getControls().count (name) == 1) << name;
        // A value other than the current one, on the control's steps.
        const double target = slider->getValue() == slider->getMaximum() ? slider->getMinimum() : slider->getMaximum();
        slider->setValue (target, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rig.control (name), (float) target) << name;
    }
    // The compressor's thresholds and ratios have no knob: the display is
    // their view. Everything else of every effect has a control on the page.
    for (auto& [name, value] : rig.plugin.getControls())
    {
        bool effectControl = false;
        for (int i = 0; i < Chain::kNumEffects; ++i)
            effectControl = effectControl || name.rfind (std::string (Chain::effectName (i)) + "_", 0) == 0;
        // The effects filter is fed by the chain, never by the voice's
        // sources, so their routing switches have no place on the page; its
        // model and style are chosen in its selector.
        if (! effectControl || name.find ("_threshold") != std::string::npos || name.find ("_ratio") != std::string::npos
            || name == "compressor_low_band_unused" || (name.rfind ("filter_fx_", 0) == 0 && name.find ("_input") != std::string::npos)
            || name == "filter_fx_model" || name == "filter_fx_style")
            continue;
        EXPECT_TRUE (sliders.count (name) == 1 || rig.page().getAllButtons().count (name) == 1) << name;
    }
    // A preset load sets them back.
    auto state = rig.plugin.saveToJson();
    state["settings"]["chorus_dry_wet"] = 0.125;
    state["settings"]["delay_style"] = 2.0;
    ASSERT_TRUE (rig.plugin.loadStateJson (state));
    rig.frame().setAllValues (rig.plugin.getControls());
    EXPECT_FLOAT_EQ ((float) sliders.at ("chorus_dry_wet")->getValue(), 0.125f);
    EXPECT_FLOAT_EQ ((float) sliders.at ("delay_style")->getValue(), 2.0f);
}

TEST (LumaroEffectsPage, DelayLeavingMonoStartsTheSecondDelayLikeTheFirst)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    sliders.at ("delay_style")->setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (sliders.at ("delay_aux_tempo")->getWidth(), 0);
    sliders.at ("delay_tempo")->setValue (6.0, juce::sendNotificationSync);
    sliders.at ("delay_aux_tempo")->setValue (10.0, juce::sendNotificationSync);
    sliders.at ("delay_style")->setValue (1.0, juce::sendNotificationSync);
    drainMessages();
    EXPECT_GT (sliders.at ("delay_aux_tempo")->getWidth(), 0);
    EXPECT_FLOAT_EQ (rig.control ("delay_aux_tempo"), 6.0f);
    // Between two stereo modes nothing is copied.
    sliders.at ("delay_aux_tempo")->setValue (11.0, juce::sendNotificationSync);
    sliders.at ("delay_style")->setValue (2.0, juce::sendNotificationSync);
    drainMessages();
    EXPECT_FLOAT_EQ (rig.control ("delay_aux_tempo"), 11.0f);
}

// The rate controls are laid out for the delay style the synth holds,
// whichever way the style arrived: a preset file, the host's parameter, the
// host's saved state.
TEST (LumaroEffectsPage, DelayRateControlsFollowAStyleLoadedOrSetByTheHost)
{
    EffectsRig rig;
    auto* delay = rig.showOnly<DelaySection> (Chain::kDelay);
    ASSERT_NE (delay, nullptr);
    SynthSlider* style = delay->getKnob ("delay_style");
    SynthSlider* tempo = delay->getKnob ("delay_tempo");
    SynthSlider* auxTempo = delay->getKnob ("delay_aux_tempo");
    style->setValue (0.0, juce::sendNotificationSync);
    ASSERT_EQ (auxTempo->getWidth(), 0);
    const int monoWidth = tempo->getWidth();
    ASSERT_GT (monoWidth, 0);
    auto expectLaidOutFor = [&] (int shown) {
        EXPECT_EQ ((int) style->getValue(), shown);
        if (shown == 0)
        {
            EXPECT_EQ (auxTempo->getWidth(), 0) << "mono has one rate";
            EXPECT_EQ (tempo->getWidth(), monoWidth);
        }
        else
        {
            EXPECT_GT (auxTempo->getWidth(), 0) << "style " << shown << " has a second rate";
            EXPECT_LT (tempo->getWidth(), monoWidth);
            EXPECT_FALSE (tempo->getBounds().intersects (auxTempo->getBounds()));
        }
    };

    // A preset file in "Ping Pong".
    ASSERT_TRUE (rig.loadPresetWith ({ { "delay_style", 2.0 }, { "delay_on", 1.0 } }));
    expectLaidOutFor (2);

    // The host's parameter back to "Mono", reaching the editor on its next tick.
    ValueBridge* bridge = rig.plugin.getBridge ("delay_style");
    ASSERT_NE (bridge, nullptr);
    bridge->setValue (bridge->toNormalised (0.0f));
    rig.frame().timerCallback();
    expectLaidOutFor (0);

    // A host's saved state in "Mid Ping Pong".
    rig.plugin.getControls().at ("delay_style")->set (3.0f);
    juce::MemoryBlock saved;
    rig.plugin.getStateInformation (saved);
    rig.plugin.getControls().at ("delay_style")->set (0.0f);
    rig.frame().setAllValues (rig.plugin.getControls());
    expectLaidOutFor (0);
    rig.plugin.setStateInformation (saved.getData(), (int) saved.getSize());
    drainMessages();
    expectLaidOutFor (3);
}

TEST (LumaroEffectsPage, TheDelaysRatesShareOneFrequencyBoxAndTheChorusHasItsOwn)
{
    EffectsRig rig;
    auto* delay = rig.showOnly<DelaySection> (Chain::kDelay);
    ASSERT_NE (delay, nullptr);
    const int m = (int) delay->findValue (Skin::kWidgetMargin), k = (int) delay->findValue (Skin::kKnobSectionHeight);
    const auto& sliders = delay->getAllSliders();
    for (float style : { 0.0f, 1.0f, 3.0f })
    {
        sliders.at ("delay_style")->setValue (style, juce::sendNotificationSync);
        drainMessages();
        SCOPED_TRACE (style);
        // One box from the first tempo to the farther selector, whichever
        // rates show.
        const auto areas = delay->getRateAreas();
        ASSERT_EQ (areas.size(), 1u);
        const int right = std::max (sliders.at ("delay_sync")->getRight(), sliders.at ("delay_aux_sync")->getRight());
        const SynthSlider* tempo = sliders.at ("delay_tempo");
        EXPECT_EQ (areas[0], juce::Rectangle<int> (tempo->getX(), m, right - tempo->getX(), k - 2 * m));
        EXPECT_EQ (right, style == 0.0f ? sliders.at ("delay_sync")->getRight() : sliders.at ("delay_aux_sync")->getRight());
    }

    auto* chorus = rig.showOnly<ChorusSection> (Chain::kChorus);
    ASSERT_NE (chorus, nullptr);
    const auto areas = chorus->getRateAreas();
    ASSERT_EQ (areas.size(), 1u);
    const SynthSlider* tempo = chorus->getAllSliders().at ("chorus_tempo");
    EXPECT_EQ (areas[0], juce::Rectangle<int> (tempo->getX(), tempo->getY(),
                                               chorus->getAllSliders().at ("chorus_sync")->getRight() - tempo->getX(),
                                               tempo->getHeight()));
}

TEST (LumaroEffectsDisplays, CompressorDisplayFollowsHostUndoAndItsMode)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    auto* section = dynamic_cast<CompressorSection*> (rig.page().getEffectSection (Chain::kCompressor));
    ASSERT_NE (section, nullptr);
    auto* editor = section->getEditor();
    juce::MemoryBlock before;
    rig.plugin.getStateInformation (before);

    // Host automation.
    rig.plugin.valueChangedExternal ("compressor_low_upper_threshold", -12.5f);
    rig.plugin.valueChangedExternal ("compressor_high_lower_ratio", -0.25f);
    rig.render();
    EXPECT_FLOAT_EQ (editor->getValue (CompressorEditor::kLow, CompressorEditor::kUpperThreshold), -12.5f);
    EXPECT_FLOAT_EQ (editor->getValue (CompressorEditor::kHigh, CompressorEditor::kLowerRatio), -0.25f);
    // Undo: the earlier state comes back.
    rig.plugin.setStateInformation (before.getData(), (int) before.getSize());
    drainMessages();
    rig.render();
    EXPECT_FLOAT_EQ (editor->getValue (CompressorEditor::kLow, CompressorEditor::kUpperThreshold),
                     rig.control ("compressor_low_upper_threshold"));
    EXPECT_NE (editor->getValue (CompressorEditor::kLow, CompressorEditor::kUpperThreshold), -12.5f);

    // Modes: which band flags and gain knobs are live.
    struct Case
    {
        float mode;
        bool low, high;
    };
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    for (const Case c : { Case { 0.0f, true, true }, Case { 1.0f, true, false }, Case { 2.0f, false, true },
                          Case { 3.0f, false, false } })
    {
        rig.plugin.valueChangedExternal ("compressor_enabled_bands", c.mode);
        rig.frame().setValue ("compressor_enabled_bands", c.mode, juce::dontSendNotification);
        rig.render();
        EXPECT_EQ (editor->isLowBandActive(), c.low) << c.mode;
        EXPECT_EQ (editor->isHighBandActive(), c.high) << c.mode;
        EXPECT_EQ (sliders.at ("compressor_low_gain")->isActive(), c.low) << c.mode;
        EXPECT_EQ (sliders.at ("compressor_high_gain")->isActive(), c.high) << c.mode;
        EXPECT_TRUE (sliders.at ("compressor_band_gain")->isActive());
    }
    // Off: the display draws inactive.
    section->getActivator()->setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (editor->isActive());
}

TEST (LumaroEffectsDisplays, CompressorDragsMoveThresholdsAndRatiosInsideTheirRanges)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    rig.frame().setValue ("compressor_enabled_bands", 0.0f, juce::dontSendNotification);
    auto* editor = dynamic_cast<CompressorSection*> (rig.page().getEffectSection (Chain::kCompressor))->getEditor();
    ASSERT_GT (editor->getHeight(), 40);
    rig.render();
    GestureCounter gestures;
    rig.plugin.addListener (&gestures);
    using E = CompressorEditor;
    const int x = editor->getWidth() / 2; // the middle band
    auto yOf = [&] (int kind) { return (int) editor->yForDb (editor->getValue (E::kBand, kind)); };

    // The upper threshold under the pointer, dragged a tenth of the height
    // up: 8 dB higher.
    const float upper = editor->getValue (E::kBand, E::kUpperThreshold);
    const juce::Point<int> at (x, yOf (E::kUpperThreshold));
    EXPECT_EQ (editor->itemAt (at), E::itemFor (E::kBand, E::kUpperThreshold));
    rig.press (*editor, at, { { x, at.y - editor->getHeight() / 10 } });
    EXPECT_NEAR (rig.control ("compressor_band_upper_threshold"), upper + 8.0f, 80.0f / (float) editor->getHeight() + 0.01f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    // Dragged far below the lower threshold, the lower one follows; both
    // stay inside -79..-1 dB.
    rig.press (*editor, { x, yOf (E::kUpperThreshold) }, { { x, 10 * editor->getHeight() } });
    EXPECT_FLOAT_EQ (rig.control ("compressor_band_upper_threshold"), -79.0f);
    EXPECT_FLOAT_EQ (rig.control ("compressor_band_lower_threshold"), -79.0f);
    editor->setThreshold (E::kBand, E::kUpperThreshold, -20.0f, true);
    editor->setThreshold (E::kBand, E::kLowerThreshold, -40.0f, true);
    editor->setThreshold (E::kBand, E::kLowerThreshold, std::nanf (""), true);
    EXPECT_FLOAT_EQ (rig.control ("compressor_band_lower_threshold"), -40.0f);

    // Above the upper threshold is its ratio: dragging down raises it, a
    // double click clears it, and it never leaves 0..1.
    const juce::Point<int> ratioAt (x, yOf (E::kUpperThreshold) / 2);
    ASSERT_EQ (editor->itemAt (ratioAt), E::itemFor (E::kBand, E::kUpperRatio));
    editor->setRatio (E::kBand, E::kUpperRatio, 0.5f);
    rig.press (*editor, ratioAt, { { x, ratioAt.y + editor->getHeight() / 6 } });
    EXPECT_NEAR (rig.control ("compressor_band_upper_ratio"), 0.6f, 0.01f);
    rig.press (*editor, ratioAt, { { x, ratioAt.y + 20 * editor->getHeight() } });
    EXPECT_FLOAT_EQ (rig.control ("compressor_band_upper_ratio"), 1.0f);
    editor->mouseDoubleClick (mouseEvent (*editor, ratioAt.toFloat(), ratioAt.toFloat()));
    EXPECT_FLOAT_EQ (rig.control ("compressor_band_upper_ratio"), 0.0f);

    // With the low band off its column belongs to the middle band.
    editor->setLowBandActive (false);
    const int lowX = (int) (0.2f * (float) editor->getWidth());
    EXPECT_EQ (editor->itemAt ({ lowX, yOf (E::kUpperThreshold) }), E::itemFor (E::kBand, E::kUpperThreshold));
    editor->setLowBandActive (true);
    // The gap at the left of each column holds nothing.
    EXPECT_EQ (editor->itemAt ({ 1, yOf (E::kUpperThreshold) }), 0);
    rig.plugin.removeListener (&gestures);

    // Where levels end up: pressed down above, pushed up below.
    EXPECT_FLOAT_EQ (E::compressedDb (-10.0f, -20.0f, 0.5f, -40.0f, 0.5f), -15.0f);
    EXPECT_FLOAT_EQ (E::compressedDb (-60.0f, -20.0f, 0.5f, -40.0f, 0.5f), -50.0f);
    EXPECT_FLOAT_EQ (E::compressedDb (-30.0f, -20.0f, 0.5f, -40.0f, 0.5f), -30.0f);
}

TEST (LumaroEffectsDisplays, AShiftDragPastTheBottomAndBackKeepsTheThresholdsSpacing)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    rig.frame().setValue ("compressor_enabled_bands", 0.0f, juce::dontSendNotification);
    auto* editor = dynamic_cast<CompressorSection*> (rig.page().getEffectSection (Chain::kCompressor))->getEditor();
    ASSERT_GT (editor->getHeight(), 40);
    using E = CompressorEditor;
    const float start[E::kNumBands][2] = { { -10.0f, -30.0f }, { -20.0f, -40.0f }, { -15.0f, -35.0f } };
    for (int b = 0; b < E::kNumBands; ++b)
    {
        rig.plugin.valueChangedExternal (E::controlName (b, E::kUpperThreshold), start[b][0]);
        rig.plugin.valueChangedExternal (E::controlName (b, E::kLowerThreshold), start[b][1]);
    }
    rig.render();
    ASSERT_FLOAT_EQ (editor->getValue (E::kBand, E::kUpperThreshold), -20.0f);

    // 0.6 of the height is 48 dB: down to -88 dB for the lowest, sent
    // clamped, then back up, with frames drawn in between.
    const int h = editor->getHeight();
    const juce::Point<float> down ((float) editor->getWidth() * 0.5f, editor->yForDb (-20.0f));
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    editor->mouseDown (mouseEvent (*editor, down, down, shift));
    ASSERT_EQ (editor->itemAt (down.roundToInt()), E::itemFor (E::kBand, E::kUpperThreshold));
    const juce::Point<float> low = down + juce::Point<float> (0.0f, 0.6f * (float) h);
    editor->mouseDrag (mouseEvent (*editor, low, down, shift, juce::MouseInputSource::defaultPressure, true));
    rig.render();
    EXPECT_FLOAT_EQ (rig.control ("compressor_band_lower_threshold"), -79.0f) << "sent clamped";
    EXPECT_NEAR (editor->getValue (E::kBand, E::kLowerThreshold), -88.0f, 80.0f / (float) h + 0.01f) << "kept past the clamp";
    rig.render();
    editor->mouseDrag (mouseEvent (*editor, down, down, shift, juce::MouseInputSource::defaultPressure, true));
    rig.render();
    editor->mouseUp (mouseEvent (*editor, down, down, shift));
    for (int b = 0; b < E::kNumBands; ++b)
    {
        EXPECT_NEAR (rig.control (E::controlName (b, E::kUpperThreshold)), start[b][0], 0.01f) << b;
        EXPECT_NEAR (rig.control (E::controlName (b, E::kLowerThreshold)), start[b][1], 0.01f) << b;
    }
}

TEST (LumaroEffectsDisplays, FlangerCurveStaysFiniteAndScrollsWithTheDelayFrequency)
{
    FlangerResponse response;
    response.setSize (300, 120);
    SynthSlider centre ("flanger_center"), feedback ("flanger_feedback"), mix ("flanger_dry_wet");
    feedback.setRange (-1.0, 1.0);
    mix.setRange (0.0, 0.5);
    mix.setValue (0.5);
    response.setSliders (&centre, &feedback, &mix);
    for (float fb : { -1.0f, -0.5f, 0.0f, 0.7f, 1.0f })
    {
        feedback.setValue (fb);
        // The engine's delay frequency before it runs (0), cleared, or broken.
        for (float f : { 0.0f, -2147483648.0f, std::nanf (""), INFINITY, 1.0e-30f, 440.0f, 20000.0f })
        {
            response.computeCurve (0, f);
            EXPECT_TRUE (allFinite (response)) << fb << " " << f;
        }
    }
    // An octave up in delay frequency moves every point 12/128 of the width.
    feedback.setValue (0.6);
    response.computeCurve (0, 200.0f);
    std::vector<float> x1, y1;
    for (int i = 0; i < response.getNumPoints(); ++i)
    {
        x1.push_back (response.getXAt (i));
        y1.push_back (response.getYAt (i));
    }
    response.computeCurve (0, 400.0f);
    for (int i = 0; i < response.getNumPoints(); i += 37)
    {
        EXPECT_NEAR (response.getXAt (i) - x1[(size_t) i], 300.0f * 12.0f / 128.0f, 0.01f);
        EXPECT_FLOAT_EQ (response.getYAt (i), y1[(size_t) i]);
    }
}

TEST (LumaroEffectsDisplays, CombAndPhaserLevelsMatchTheirTransferFunctions)
{
    // No feedback, full mix: the comb is its high-pass at the delay
    // frequency, so far above it the level is 0 dB (display 0.2) and far
    // below it falls to the bottom.
    response::Inputs comb;
    comb.stage = { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    EXPECT_NEAR (response::comb (comb, 1.0f, 0.0f), 0.2f, 0.01f);
    comb.midiCutoff = 0.0f;
    comb.stage[3] = 120.0f; // high-pass corner at note 120
    EXPECT_LT (response::comb (comb, -0.9f, 0.0f), -0.9f);
    // Strong feedback peaks stay finite, and go as high as they are.
    comb.stage[3] = 0.0f;
    comb.resonance = 0.99f;
    float highest = -1.0e9f;
    for (float a = -4.0f; a <= 2.0f; a += 0.01f)
    {
        const float r = response::comb (comb, a, 0.0f);
        EXPECT_TRUE (std::isfinite (r)) << a;
        highest = std::max (highest, r);
    }
    EXPECT_GT (highest, 1.0f) << "a peak above +20 dB is drawn above the top";
    // (20 log10 |H| + 30) * 2 / 50 - 1, beyond -30..+20 dB as well; a zero
    // or a NaN reads as the smallest float, an infinity as the largest.
    const std::pair<float, float> levels[] = {
        { 1.0f, 0.2f },       { 0.031622777f, -1.0f }, { 10.0f, 1.0f },
        { 1.0e-5f, -3.8f },   { 1.0e4f, 3.4f },        { 1.0e-7f, -5.4f },
        { 0.0f, (20.0f * std::log10 (std::numeric_limits<float>::min()) + 30.0f) * 0.04f - 1.0f },
        { std::nanf (""), (20.0f * std::log10 (std::numeric_limits<float>::min()) + 30.0f) * 0.04f - 1.0f },
        { INFINITY, (20.0f * std::log10 (std::numeric_limits<float>::max()) + 30.0f) * 0.04f - 1.0f },
    };
    for (const auto& [magnitude, level] : levels)
        EXPECT_NEAR (response::levelToDisplay (magnitude), level, 1.0e-4f) << magnitude;
    // The equalizer answers its dB as they are: three bands far above the
    // left edge, each passing 1e-4 there, cut 240 dB.
    response::Inputs eq;
    for (int k = 0; k < 3; ++k)
    {
        eq.formantCutoff[(size_t) k] = 120.0f;
        eq.low[(size_t) k] = 1.0e-4f;
        eq.formantResonance[(size_t) k] = 1.0f;
    }
    EXPECT_NEAR (response::evaluate (response::kEqualizer, eq, -1.0f), -240.0f, 0.1f);

    // The phaser's notches sit where its four all-passes together turn by
    // an odd multiple of 180 degrees, and move with the centre note.
    auto notchAt = [] (float centre) {
        const auto in = response::phaserSetup (centre, 0.0f, 0.0f, 1.0f, 0, 1.0f);
        int lowest = 0;
        float level = 10.0f;
        for (int i = 0; i < 256; ++i)
        {
            // The notch above the centre (its mirror lies as far below).
            if ((float) i * 129.0f / 255.0f + 8.0f <= centre)
                continue;
            const float r = response::phaser (in, 2.0f * (float) i / 255.0f - 1.0f);
            if (r < level)
            {
                level = r;
                lowest = i;
            }
        }
        return (float) lowest * 129.0f / 255.0f + 8.0f; // the note of the deepest point
    };
    const float n60 = notchAt (60.0f), n80 = notchAt (80.0f);
    EXPECT_NEAR (n80 - n60, 20.0f, 1.5f);
    // Each of the four stages then turns 45 degrees: at f = tan(67.5 deg)
    // times the centre, 2.41 times or 15.3 semitones above it.
    EXPECT_NEAR (n60 - 60.0f, 12.0f * std::log2 (2.4142f), 1.0f);
}

TEST (LumaroPresetSelector, NextLoadsLibraryPresetZeroThenOne)
{
    EffectsRig rig;
    auto& library = rig.plugin.getLibrary();
    for (auto [name, volume] : { std::pair { "First", 1000.0 }, std::pair { "Second", 3000.0 } })
    {
        LumaroLibrary::Entry entry;
        entry.name = name;
        entry.data = rig.plugin.saveToJson();
        entry.data["settings"]["volume"] = volume;
        library.appendEntry (LumaroLibrary::kPresets, entry);
    }
    library.currentPresetIndex = -1;
    auto* selector = rig.frame().getHeader()->getPresetSelector();
    auto* next = selector->getPresetSelector()->getNextButton();
    next->setToggleState (false, juce::dontSendNotification);
    next->triggerClick();
    drainMessages();
    EXPECT_EQ (library.currentPresetIndex, 0);
    EXPECT_EQ (rig.plugin.getPresetName(), "First");
    EXPECT_FLOAT_EQ (rig.control ("volume"), 1000.0f);
    next->triggerClick();
    drainMessages();
    EXPECT_EQ (library.currentPresetIndex, 1);
    EXPECT_EQ (rig.plugin.getPresetName(), "Second");
    EXPECT_FLOAT_EQ (rig.control ("volume"), 3000.0f);
    EXPECT_TRUE (selector->getPresetSelector()->getText().contains ("Second"));
    // Past the end it wraps to the first.
    next->triggerClick();
    drainMessages();
    EXPECT_EQ (library.currentPresetIndex, 0);
}

namespace
{
// The sliders a filter display reads, with the synth's ranges.
struct FilterRig
{
    FilterRig()
    {
        response.setSize (400, 200);
        for (int id = 0; id < FilterResponse::kNumSliders; ++id)
        {
            static const char* names[] = { "cutoff", "resonance", "formant_x", "formant_y", "mix", "blend",
                                           "blend_transpose", "formant_transpose", "formant_resonance", "formant_spread" };
            sliders.push_back (std::make_unique<SynthSlider> (std::string ("filter_fx_") + names[id]));
            response.setSlider (id, sliders.back().get());
        }
        slider (FilterResponse::kResonance).setRange (0.0, 2.0);
        slider (FilterResponse::kMix).setValue (1.0);
        slider (FilterResponse::kBlend).setValue (0.0);
    }
    SynthSlider& slider (int id) { return *sliders[(size_t) id]; }
    float displayLevelAt (float note, int model)
    {
        const float x = (note - 8.0f) / 129.0f * 2.0f - 1.0f;
        return response::evaluate (FilterResponse::typeFor (model, 0), response.inputsFor (model, 0), x);
    }

    FilterResponse response { juce::String ("fx"), FilterResponse::OutputMap {} };
    std::vector<std::unique_ptr<SynthSlider>> sliders;
};

float displayOfDb (float db) { return (db + 30.0f) * 2.0f / 50.0f - 1.0f; }
} // namespace

TEST (LumaroEffectsDisplays, FilterResponseDrawsTheModelsOwnSetUpForEveryModel)
{
    FilterRig rig;
    rig.slider (FilterResponse::kCutoff).setValue (60.0);
    for (int model = 0; model < FilterResponse::kNumModels; ++model)
        for (int style : { 0, 1, 3, 4 })
            for (double resonance : { 0.0, 0.5, 1.0, 2.0 })
            {
                rig.slider (FilterResponse::kResonance).setValue (resonance);
                rig.response.setModel (model);
                rig.response.setStyle (style);
                rig.response.computeCurve (0);
                const int type = FilterResponse::typeFor (model, style);
                ASSERT_GE (type, 0);
                const auto inputs = rig.response.inputsFor (model, 0);
                for (int i = 0; i < FilterResponse::kResolution; ++i)
                {
                    const float x = 2.0f * (float) i / 511.0f - 1.0f;
                    const float expected = (1.0f - response::evaluate (type, inputs, x, (float) ((i / 3) % 2))) * 100.0f;
                    ASSERT_TRUE (std::isfinite (rig.response.getYAt (i))) << model << " " << style << " " << resonance;
                    ASSERT_FLOAT_EQ (rig.response.getYAt (i), expected) << model << " " << i;
                }
            }
    // Comb styles pick their program by style mod 3.
    EXPECT_EQ (FilterResponse::typeFor (FilterResponse::kComb, 4), response::kPositiveFlange);
    EXPECT_EQ (FilterResponse::typeFor (FilterResponse::kComb, 5), response::kNegativeFlange);
    EXPECT_EQ (FilterResponse::typeFor (9, 0), -1);
    // A model outside the list draws flat at 0 dB instead of reading past the table.
    rig.response.setModel (42);
    rig.response.computeCurve (0);
    EXPECT_FLOAT_EQ (rig.response.getYAt (100), (1.0f - 0.2f) * 100.0f);
}

// The response evaluators against their transfer functions: the note at
// the left edge is 8 and at the right 137 (136 for the equalizer), the ratio
// to the cutoff stops at 256, the 24 dB switch multiplies in the second
// section, a flat equalizer is 0 dB, and a dry mix is 0 dB (0.2) for all
// but the diode.
TEST (LumaroEffectsDisplays, ResponseEvaluatorsFollowTheirTransferFunctions)
{
    const auto lowPass = [] (float cutoff, float db24, float s3) {
        response::Inputs in;
        in.midiCutoff = cutoff;
        in.db24 = db24;
        in.stage = { 1.0f, 0.0f, 0.0f, s3, 0.0f };
        return in;
    };
    struct Case
    {
        const char* name;
        response::Inputs in;
        float x, level;
    };
    const Case cases[] = {
        // 12 dB low-pass at its cutoff: |1 / (1 + j)|^2, -6.02 dB.
        { "cutoff at the left edge's note 8", lowPass (8.0f, 0.0f, 0.0f), -1.0f, -0.040824f },
        { "cutoff at the right edge's note 137", lowPass (137.0f, 0.0f, 0.0f), 1.0f, -0.040824f },
        // 96 semitones below the note: ratio 256, |1 / (1 + 256 j)|^2.
        { "ratio 256, 96 semitones below", lowPass (-88.0f, 0.0f, 0.0f), -1.0f, -3.653189f },
        { "ratio held at 256, 120 semitones below", lowPass (-112.0f, 0.0f, 0.0f), -1.0f, -3.653189f },
        // An octave above the cutoff, the second section off and on.
        { "12 dB alone", lowPass (-4.0f, 0.0f, 1.0f), -1.0f, -0.359176f },
        { "24 dB: the second section multiplied in", lowPass (-4.0f, 1.0f, 1.0f), -1.0f, -0.804753f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR (response::evaluate (response::kAnalog, c.in, c.x), c.level, 1.0e-4f) << c.name;

    // The equalizer in dB: two flat bands (low 1, band = resonance, high 1)
    // and a resonant low band of resonance 0.5, +6.02 dB at its cutoff.
    response::Inputs eq;
    for (int k = 0; k < 3; ++k)
    {
        eq.formantResonance[(size_t) k] = k == 0 ? 0.5f : 0.8f;
        eq.low[(size_t) k] = 1.0f;
        eq.band[(size_t) k] = k == 0 ? 0.0f : 0.8f;
        eq.high[(size_t) k] = k == 0 ? 0.0f : 1.0f;
        eq.formantCutoff[(size_t) k] = k == 0 ? 136.0f : 40.0f + 30.0f * (float) k;
    }
    EXPECT_NEAR (response::evaluate (response::kEqualizer, eq, 1.0f), 6.0206f, 1.0e-3f) << "note 136 at the right edge";
    eq.formantCutoff[0] = 137.0f;
    EXPECT_NEAR (response::evaluate (response::kEqualizer, eq, 1.0f), 6.2962f, 1.0e-3f) << "a semitone below the cutoff";
    eq.band[0] = eq.formantResonance[0];
    eq.high[0] = 1.0f;
    for (float x : { -1.0f, -0.3f, 0.4f, 1.0f })
        EXPECT_NEAR (response::evaluate (response::kEqualizer, eq, x), 0.0f, 1.0e-3f) << "flat at " << x;

    // Dry: every type but the diode shows 0 dB.
    response::Inputs dry;
    dry.midiCutoff = 64.0f;
    dry.resonance = 0.5f;
    dry.drive = 2.0f;
    dry.db24 = 1.0f;
    dry.mix = 0.0f;
    dry.stage = { 1.0f, 0.5f, 0.25f, 0.75f, 0.5f };
    for (int k = 0; k < 4; ++k)
    {
        dry.formantCutoff[(size_t) k] = 50.0f + 10.0f * (float) k;
        dry.formantResonance[(size_t) k] = 0.5f;
        dry.low[(size_t) k] = dry.band[(size_t) k] = dry.high[(size_t) k] = 0.5f;
    }
    for (int type : { response::kAnalog, response::kComb, response::kPositiveFlange, response::kNegativeFlange,
                      response::kDigital, response::kDirty, response::kFormant, response::kLadder, response::kPhaser })
        for (float x : { -0.8f, 0.1f, 0.9f })
            EXPECT_NEAR (response::evaluate (type, dry, x), 0.2f, 1.0e-4f) << type << " at " << x;
    EXPECT_EQ (response::evaluate (5, dry, 0.0f), 0.0f) << "a type without an evaluator";
}

TEST (LumaroEffectsDisplays, FilterResponseLevelsAreThoseOfTheFilters)
{
    FilterRig rig;
    rig.slider (FilterResponse::kCutoff).setValue (60.0);
    rig.slider (FilterResponse::kResonance).setValue (0.0);
    rig.slider (FilterResponse::kBlend).setValue (0.0); // low-pass
    // The digital low-pass at its lowest resonance (q = 0.5): 0 dB far
    // below the cutoff, -6 dB at it, falling 12 dB an octave above.
    EXPECT_NEAR (rig.displayLevelAt (12.0f, FilterResponse::kDigital), displayOfDb (0.0f), 0.01f);
    EXPECT_NEAR (rig.displayLevelAt (60.0f, FilterResponse::kDigital), displayOfDb (-6.02f), 0.01f);
    EXPECT_NEAR (rig.displayLevelAt (108.0f, FilterResponse::kDigital), displayOfDb (-48.0f), 0.05f);
    // A high-pass mirrors it.
    rig.slider (FilterResponse::kBlend).setValue (2.0);
    EXPECT_LT (rig.displayLevelAt (24.0f, FilterResponse::kDigital), displayOfDb (-30.0f));
    EXPECT_NEAR (rig.displayLevelAt (130.0f, FilterResponse::kDigital), displayOfDb (0.0f), 0.02f);
    // Mix 0: every model shows the dry 0 dB.
    rig.slider (FilterResponse::kMix).setValue (0.0);
    for (int model : { 0, 1, 2, 3, 5, 6, 7 })
        EXPECT_NEAR (rig.displayLevelAt (70.0f, model), 0.2f, 1.0e-4f) << model;
    // The analog model at full resonance has its pole on the axis: a finite
    // level (at most that of the largest float) instead of an infinity.
    rig.slider (FilterResponse::kMix).setValue (1.0);
    rig.slider (FilterResponse::kBlend).setValue (0.0);
    rig.slider (FilterResponse::kResonance).setValue (2.0);
    rig.response.setModel (FilterResponse::kAnalog);
    const float largest = (20.0f * std::log10 (std::numeric_limits<float>::max()) + 30.0f) * 0.04f - 1.0f;
    const float atPole = rig.displayLevelAt (60.0f, FilterResponse::kAnalog);
    EXPECT_TRUE (std::isfinite (atPole));
    EXPECT_LE (atPole, largest + 1.0e-3f);
    const float peak = rig.displayLevelAt (60.2f, FilterResponse::kAnalog);
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, rig.displayLevelAt (40.0f, FilterResponse::kAnalog) + 1.0f);
}

TEST (LumaroEffectsDisplays, TheDirtyModelsDriveFollowsItsResonanceBeforeTheClamp)
{
    // At drive 1 the dirty model's drive is 1 / (1 + 0.5 R^2), with
    // R = 2.05 * clamp (sqrt (resonance) / max (1, 0.5 g + 0.97), 0, 1) + 0.1;
    // a low cutoff keeps 0.5 g + 0.97 under 1. Full resonance gives R = 2.15,
    // shown clamped to 2 but driving with 2.15.
    FilterRig rig;
    rig.slider (FilterResponse::kCutoff).setValue (20.0);
    rig.response.setModel (FilterResponse::kDirty);
    rig.response.setStyle (0);
    for (const double resonance : { 0.25, 1.0 })
    {
        rig.slider (FilterResponse::kResonance).setValue (resonance);
        const float r = 2.05f * std::sqrt ((float) resonance) + 0.1f;
        const auto in = rig.response.inputsFor (FilterResponse::kDirty, 0);
        EXPECT_NEAR (in.resonance, std::min (r, 2.0f), 1.0e-5f) << resonance;
        EXPECT_NEAR (in.drive, 1.0f / (1.0f + 0.5f * r * r), 1.0e-5f) << resonance;
    }
}

// Both flanges read one full period of the cutoff back (the rate over the
// cutoff frequency f). With its loop inverted, the negative flange peaks
// where that period turns by an odd half cycle, at (k + 1/2) f, and dips at
// whole multiples of f. The drawn curve shows its peaks and dips there (the
// loop's high-pass four octaves under the cutoff turns the lowest peak by 7
// degrees, two thirds of a semitone up).
TEST (LumaroEffectsDisplays, NegativeFlangeCurvePeaksWhereTheFiltersOnePeriodDelayPutsThem)
{
    FilterRig rig;
    const float c = 60.0f;
    rig.slider (FilterResponse::kCutoff).setValue (c);
    rig.slider (FilterResponse::kResonance).setRange (0.0, 1.0);
    rig.slider (FilterResponse::kResonance).setValue (0.8);
    rig.slider (FilterResponse::kBlend).setValue (1.0); // low and high part both whole
    rig.response.setModel (FilterResponse::kComb);
    rig.response.setStyle (2); // "Low High Flange-"
    ASSERT_GT (rig.response.inputsFor (FilterResponse::kComb, 0).resonance, 0.3f) << "a loop that rings";
    rig.response.computeCurve (0);
    const int n = rig.response.getNumPoints();
    // Local extremes of the drawn level from an octave and a half under the
    // cutoff to just past 4.5 f (y grows downwards).
    std::vector<float> highs, lows;
    for (int i = 1; i + 1 < n; ++i)
    {
        const float note = 8.0f + 129.0f * (float) i / (float) (n - 1);
        if (note < c - 18.0f || note > c + 27.0f)
            continue;
        const float y = rig.response.getYAt (i), before = rig.response.getYAt (i - 1), after = rig.response.getYAt (i + 1);
        if (y < before && y <= after)
            highs.push_back (note);
        if (y > before && y >= after)
            lows.push_back (note);
    }
    auto expectAt = [&] (const std::vector<float>& found, const std::vector<float>& multiples, const char* what) {
        ASSERT_EQ (found.size(), multiples.size()) << what;
        for (size_t q = 0; q < found.size(); ++q)
            EXPECT_NEAR (found[q], c + 12.0f * std::log2 (multiples[q]), 0.8f) << what << " " << q;
    };
    expectAt (highs, { 0.5f, 1.5f, 2.5f, 3.5f, 4.5f }, "peak");
    expectAt (lows, { 1.0f, 2.0f, 3.0f, 4.0f }, "dip");
}

TEST (LumaroEffectsDisplays, DraggingTheFilterMovesCutoffAndResonanceOrTheFormantPosition)
{
    FilterRig rig;
    auto& cutoff = rig.slider (FilterResponse::kCutoff);
    auto& resonance = rig.slider (FilterResponse::kResonance);
    resonance.setRange (0.0, 1.0);
    cutoff.setValue (60.0);
    resonance.setValue (0.5);
    auto drag = [&] (juce::Point<int> from, juce::Point<int> to) {
        rig.response.mouseDown (mouseEvent (rig.response, from.toFloat(), from.toFloat()));
        rig.response.mouseDrag (mouseEvent (rig.response, to.toFloat(), from.toFloat()));
        rig.response.mouseUp (mouseEvent (rig.response, to.toFloat(), from.toFloat()));
    };
    // Half the width right is half the cutoff's range; a quarter of the height up a quarter of the resonance.
    drag ({ 100, 100 }, { 300, 50 });
    EXPECT_NEAR (cutoff.getValue(), 60.0 + 64.0, 1.0e-6);
    EXPECT_NEAR (resonance.getValue(), 0.75, 1.0e-6);
    // Past the end of the ranges: held at the ends, and back at once.
    drag ({ 0, 200 }, { 400, -400 });
    EXPECT_EQ (cutoff.getValue(), cutoff.getMaximum());
    EXPECT_EQ (resonance.getValue(), 1.0);
    drag ({ 200, 100 }, { 100, 100 });
    EXPECT_NEAR (cutoff.getValue(), cutoff.getMaximum() - 32.0, 1.0e-6);
    // The formant model moves its position instead.
    rig.response.setModel (FilterResponse::kFormant);
    const double before = cutoff.getValue();
    auto& fx = rig.slider (FilterResponse::kFormantX);
    fx.setValue (0.5);
    drag ({ 100, 100 }, { 140, 100 });
    EXPECT_NEAR (fx.getValue(), 0.6, 1.0e-6);
    EXPECT_EQ (cutoff.getValue(), before);
}

// The host (or an undo) sets a band's mode button quietly, without a click;
// by the next frame the curve shows the mode the equalizer plays.
TEST (LumaroEffectsDisplays, ABandModeSetByTheHostShowsInTheCurveByTheNextFrame)
{
    EffectsRig rig;
    auto* section = rig.showOnly<EqualizerSection> (Chain::kEq);
    ASSERT_NE (section, nullptr);
    auto* eq = section->getResponse();
    for (float mode : { 1.0f, 0.0f })
    {
        rig.plugin.getControls().at ("eq_low_mode")->set (mode);
        rig.editor->updateGuiControl ("eq_low_mode", mode);
        ASSERT_EQ (section->getModeButton (0)->getToggleState(), mode > 0.5f);
        rig.render();
        eq->computeCurve();
        if (mode > 0.5f)
            EXPECT_LT (eq->levelAt (0), -20.0f) << "the low band cuts";
        else
            EXPECT_GT (eq->levelAt (0), -3.0f) << "the low band shelves again";
    }
}

TEST (LumaroEffectsDisplays, EqualizerCurveFollowsItsBandsAndHandlesPickBands)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    auto* section = dynamic_cast<EqualizerSection*> (rig.page().getEffectSection (Chain::kEq));
    ASSERT_NE (section, nullptr);
    auto* eq = section->getResponse();
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    // Flat bands: 0 dB everywhere.
    for (const char* band : { "low", "band", "high" })
        sliders.at (std::string ("eq_") + band + "_gain")->setValue (0.0, juce::sendNotificationSync);
    eq->computeCurve();
    for (int i = 0; i < EqualizerResponse::kResolution; i += 9)
        EXPECT_NEAR (eq->levelAt (i), 0.0f, 0.05f) << i;
    // A +10 dB bell at note 72 (at x of note 72 on the 8..136 axis).
    sliders.at ("eq_band_cutoff")->setValue (72.0, juce::sendNotificationSync);
    sliders.at ("eq_band_gain")->setValue (10.0, juce::sendNotificationSync);
    eq->computeCurve();
    const int at72 = (int) std::round ((72.0f - 8.0f) / 128.0f * 127.0f);
    EXPECT_NEAR (eq->levelAt (at72), 10.0f, 0.3f);
    EXPECT_NEAR (eq->levelAt (0), 0.0f, 0.3f);
    // Low cut: a high-pass on the low band.
    eq->setLowCutMode (true);
    eq->computeCurve();
    EXPECT_LT (eq->levelAt (0), -20.0f);
    eq->setLowCutMode (false);

    // A press on the high handle picks the high band and writes nothing.
    const float before = rig.control ("eq_high_cutoff");
    const auto p = eq->handlePosition (2);
    eq->mouseDown (mouseEvent (*eq, p, p));
    eq->mouseUp (mouseEvent (*eq, p, p));
    EXPECT_EQ (section->getSelectedBand(), 2);
    EXPECT_TRUE (sliders.at ("eq_high_cutoff")->isVisible());
    EXPECT_FALSE (sliders.at ("eq_low_cutoff")->isVisible());
    EXPECT_EQ (rig.control ("eq_high_cutoff"), before);
    // Away from every handle nothing is picked.
    EXPECT_EQ (eq->bandAtPosition ({ -500.0f, -500.0f }), -1);
}

TEST (LumaroEffectsDisplays, EqualizerModeButtonsSelectTheirBandThroughTheSelectorAndGreyTheirGain)
{
    EffectsRig rig;
    auto* eq = rig.showOnly<EqualizerSection> (Chain::kEq);
    ASSERT_NE (eq, nullptr);
    const auto& sliders = eq->getAllSliders();
    const auto& buttons = eq->getAllButtons();
    for (const char* band : { "low", "band", "high" })
        sliders.at (std::string ("eq_") + band + "_gain")->setValue (0.0, juce::sendNotificationSync);
    const juce::Colour lit = eq->findColour (Skin::kRotaryArc, true);
    const juce::Colour grey = eq->findColour (Skin::kRotaryArcDisabled, true);
    ASSERT_NE (lit, grey);
    auto deepest = [eq] {
        eq->getResponse()->computeCurve();
        float low = 0.0f;
        for (int i = 0; i < EqualizerResponse::kResolution; ++i)
            low = std::min (low, eq->getResponse()->levelAt (i));
        return low;
    };

    struct Case
    {
        const char* band;
        int index;
    };
    for (const Case c : { Case { "high", 2 }, Case { "band", 1 }, Case { "low", 0 } })
        for (const bool on : { true, false })
        {
            SCOPED_TRACE (std::string (c.band) + (on ? " on" : " off"));
            const std::string prefix = std::string ("eq_") + c.band;
            eq->selectBand ((c.index + 1) % 3);
            // Clicking the mode sets the selector; its knobs appear when the
            // selector's message arrives.
            buttons.at (prefix + "_mode")->setToggleState (on, juce::sendNotificationSync);
            EXPECT_EQ ((int) eq->getBandSelector()->getValue(), c.index);
            EXPECT_NE (eq->getSelectedBand(), c.index);
            EXPECT_FALSE (sliders.at (prefix + "_cutoff")->isVisible());
            drainMessages();
            EXPECT_EQ (eq->getSelectedBand(), c.index);
            EXPECT_EQ (eq->getResponse()->getSelectedBand(), c.index);
            EXPECT_TRUE (sliders.at (prefix + "_cutoff")->isVisible());
            EXPECT_TRUE (sliders.at (prefix + "_gain")->isVisible());
            // A cut or notch band has no gain: its knob greys, colours and all.
            SynthSlider* gain = sliders.at (prefix + "_gain");
            EXPECT_EQ (gain->isActive(), ! on);
            EXPECT_EQ (gain->getQuadComponent().getColor(), on ? grey : lit);
            // The curve takes the mode at once, before any frame.
            if (on)
                EXPECT_LT (deepest(), -10.0f);
            else
                EXPECT_GT (deepest(), -0.5f);
            EXPECT_EQ (rig.control (prefix + "_mode"), on ? 1.0f : 0.0f);
        }

    // With the section off every gain knob is grey.
    eq->getActivator()->setToggleState (false, juce::sendNotificationSync);
    for (const char* band : { "low", "band", "high" })
        EXPECT_FALSE (sliders.at (std::string ("eq_") + band + "_gain")->isActive()) << band;
}

TEST (LumaroEffectsDisplays, CompressorBandGainsFollowTheModeAloneAndOnlyWhenItIsSetOrLoaded)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    auto* section = dynamic_cast<CompressorSection*> (rig.page().getEffectSection (Chain::kCompressor));
    ASSERT_NE (section, nullptr);
    const auto& sliders = section->getAllSliders();
    SynthSlider* low = sliders.at ("compressor_low_gain");
    SynthSlider* band = sliders.at ("compressor_band_gain");
    SynthSlider* high = sliders.at ("compressor_high_gain");
    SynthSlider* mode = sliders.at ("compressor_enabled_bands");

    // A preset with the compressor off: the section greys its knobs, then
    // the mode lights the gains of the bands it enables.
    struct Case
    {
        double mode;
        bool low, high;
    };
    for (const Case c : { Case { 0.0, true, true }, Case { 1.0, true, false }, Case { 2.0, false, true },
                          Case { 3.0, false, false } })
    {
        ASSERT_TRUE (rig.loadPresetWith ({ { "compressor_on", 0.0 }, { "compressor_enabled_bands", c.mode } }));
        rig.render();
        EXPECT_FALSE (section->isActive()) << c.mode;
        EXPECT_FALSE (section->getEditor()->isActive()) << c.mode;
        EXPECT_EQ (low->isActive(), c.low) << c.mode;
        EXPECT_EQ (high->isActive(), c.high) << c.mode;
        EXPECT_FALSE (band->isActive()) << c.mode;
        EXPECT_EQ (section->getEditor()->isLowBandActive(), c.low) << c.mode;
        EXPECT_EQ (section->getEditor()->isHighBandActive(), c.high) << c.mode;
    }

    // Switching the section on lights every knob; the mode is not read again.
    section->getActivator()->setToggleState (true, juce::sendNotificationSync);
    rig.render();
    EXPECT_TRUE (low->isActive());
    EXPECT_TRUE (high->isActive());
    EXPECT_FALSE (section->getEditor()->isLowBandActive());
    // A pick from the mode's list sets them again.
    mode->setValue (2.0, juce::sendNotificationSync);
    EXPECT_FALSE (low->isActive());
    EXPECT_TRUE (high->isActive());
    EXPECT_TRUE (section->getEditor()->isHighBandActive());
    EXPECT_FALSE (section->getEditor()->isLowBandActive());
    EXPECT_FLOAT_EQ (rig.control ("compressor_enabled_bands"), 2.0f);
}

TEST (LumaroEffectsDisplays, EqualizerGridDrawsEachPowerOfTenTwice)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    auto* section = dynamic_cast<EqualizerSection*> (rig.page().getEffectSection (Chain::kEq));
    ASSERT_NE (section, nullptr);
    auto* eq = section->getResponse();
    const auto* cutoff = rig.page().getContainer()->getAllSliders().at ("eq_low_cutoff");
    ASSERT_GT (eq->getWidth(), 100);
    // Ten lines a group, each group's step ten times the last: 1..10 Hz,
    // 20..110 Hz, 210..1110 Hz ..., the last of each group drawn twice, on a
    // log axis between the low cutoff knob's ends (note n is
    // 8.175799 * 2^(n / 12) Hz).
    const double low = 8.175799 * std::pow (2.0, cutoff->getMinimum() / 12.0);
    const double high = 8.175799 * std::pow (2.0, cutoff->getMaximum() / 12.0);
    auto columnOf = [&] (double hz) {
        return (int) std::round (std::log2 (hz / low) / std::log2 (high / low) * eq->getWidth());
    };
    juce::Image image (juce::Image::ARGB, eq->getWidth(), eq->getHeight(), true);
    {
        juce::Graphics g (image);
        eq->paintBackground (g);
    }
    const int y = eq->getHeight() / 2;
    const juce::Colour background = image.getPixelAt (columnOf (160.0), y);
    const juce::Colour once = image.getPixelAt (columnOf (310.0), y);
    const juce::Colour twice = image.getPixelAt (columnOf (1110.0), y);
    EXPECT_NE (once, background) << "310 Hz has a line";
    EXPECT_NE (twice, once) << "1110 Hz is drawn twice and stands out";
    EXPECT_EQ (image.getPixelAt (columnOf (110.0), y), twice);
    EXPECT_EQ (image.getPixelAt (columnOf (510.0), y), once);
    EXPECT_EQ (image.getPixelAt (columnOf (1600.0), y), background);
}

TEST (LumaroEffectsPage, TheCardsFullSizeViewShowsTheEffectsPage)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brimvale::test::EditorRig rig;
    auto& e = rig.e();
    SynthEditor* lumaro = openLumaroInFullView (rig);
    ASSERT_NE (lumaro, nullptr);
    auto& frame = *lumaro->getFullInterface();
    auto* tabs = frame.getHeader()->getTabSelector();
    const float x = (float) (tabs->getTabEdge (1) + tabs->getTabEdge (2)) * 0.5f;
    const juce::Point<float> p (x, (float) tabs->getHeight() * 0.5f);
    tabs->mouseDown (mouseEvent (*tabs, p, p));
    tabs->mouseUp (mouseEvent (*tabs, p, p));
    drainMessages();
    auto& page = *frame.getEffectsInterface();
    ASSERT_TRUE (page.isVisible());
    for (int i : { Chain::kChorus, Chain::kFlanger, Chain::kFilterFx })
        page.getEffectOrder()->getEffect (i)->getPowerButton()->setToggleState (true, juce::sendNotificationSync);

    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    const auto area = e.fullView->getLocalArea (&page, page.getLocalBounds());
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom(); y += 3)
        for (int xx = area.getX(); xx < area.getRight(); xx += 3)
            colours.insert (snapshot.getPixelAt (xx, y).getARGB());
    EXPECT_GT (colours.size(), 20u) << "the order list, the panels and their knobs and curves are drawn";
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (LumaroEffectsDisplays, DelayAndChorusDisplaysPlaceTheirBarsAndBand)
{
    // Spread 0: one bump at the cutoff whose top is 0 dB (a quarter down).
    DelayFilterViewer band (64);
    band.setSize (124, 96);
    band.computeCurve (60.0f, 60.0f);
    float top = 1.0e9f;
    int topAt = 0;
    for (int i = 0; i < band.getNumPoints(); ++i)
        if (band.getYAt (i) < top)
        {
            top = band.getYAt (i);
            topAt = i;
        }
    EXPECT_NEAR (top, 0.25f * 96.0f, 0.5f);
    EXPECT_NEAR (8.0f + 124.0f * (float) topAt / 63.0f, 60.0f, 2.0f);

    // Chorus voices: 1 voice shows four bars, silent or broken voices none.
    ChorusViewer voices;
    float hz[ChorusViewer::kNumBars];
    std::fill (std::begin (hz), std::end (hz), 1.0f / 0.035f); // 35 ms: the middle
    hz[1] = 0.0f;
    hz[2] = std::nanf ("");
    voices.placeBars (hz, 4);
    EXPECT_NEAR (voices.getX (0, 0), 0.0f, 1.0e-4f);
    EXPECT_EQ (voices.getX (1, 0), -2.0f);
    EXPECT_EQ (voices.getX (2, 0), -2.0f);
    EXPECT_NEAR (voices.getX (3, 0), 0.0f, 1.0e-4f);
    for (int k = 4; k < ChorusViewer::kNumBars; ++k)
        EXPECT_EQ (voices.getX (k, 0), -2.0f) << k;
    voices.placeBars (hz, 99);
    EXPECT_NEAR (voices.getX (15, 0), 0.0f, 1.0e-4f);

    // Delay taps: dry and wet levels by the mix, echoes by the feedback.
    struct Case
    {
        double mix, feedback;
        float dry, firstEcho, secondEcho;
    };
    SynthSlider feedback ("delay_feedback"), mix ("delay_dry_wet"), frequency ("delay_frequency"), style ("delay_style");
    DelayViewer taps (50);
    taps.setControl (DelayViewer::kFeedback, &feedback);
    taps.setControl (DelayViewer::kMix, &mix);
    taps.setControl (DelayViewer::kFrequency, &frequency);
    taps.setControl (DelayViewer::kStyle, &style);
    frequency.setValue (2.0);
    for (const Case c : { Case { 0.0, 0.5, 1.0f, 0.0f, 0.0f }, Case { 1.0, 0.0, 0.0f, 1.0f, 0.0f },
                          Case { 1.0, 1.0, 0.0f, 1.0f, 1.0f }, Case { 1.0, -0.5, 0.0f, 1.0f, 0.5f } })
    {
        mix.setValue (c.mix);
        feedback.setValue (c.feedback);
        taps.computeTaps (0);
        EXPECT_NEAR (taps.getY (0, 0), c.dry, 1.0e-3f) << c.mix << " " << c.feedback;
        EXPECT_NEAR (taps.getY (1, 0), c.firstEcho, 1.0e-3f) << c.mix << " " << c.feedback;
        EXPECT_NEAR (taps.getY (2, 0), c.secondEcho, 1.0e-3f) << c.mix << " " << c.feedback;
        // The right channel hangs below the centre line.
        taps.computeTaps (1);
        EXPECT_NEAR (taps.getY (1, 2), -c.firstEcho, 1.0e-3f);
    }
    // Echoes stand one delay time apart: 2^-2 / 2 of the half width.
    EXPECT_NEAR (taps.getX (2, 0) - taps.getX (1, 0), 0.125f, 1.0e-4f);

    // The styles: where each channel's first two echoes stand. The left
    // delay time is 2^-2 / 2 = 0.125, the right one (the aux rate) 2^-1 / 2 =
    // 0.25; "Mono" plays the main rate on both channels.
    SynthSlider sync ("delay_sync"), auxSync ("delay_aux_sync"), auxFrequency ("delay_aux_frequency");
    taps.setControl (DelayViewer::kSync, &sync);
    taps.setControl (DelayViewer::kAuxSync, &auxSync);
    taps.setControl (DelayViewer::kAuxFrequency, &auxFrequency);
    sync.setValue (0.0);
    auxSync.setValue (0.0);
    auxFrequency.setValue (1.0);
    feedback.setValue (0.5);
    struct Placed
    {
        int style;
        float left1, left2, right1, right2;
    };
    for (const Placed c : { Placed { 0, 0.125f, 0.25f, 0.125f, 0.25f }, Placed { 1, 0.125f, 0.25f, 0.25f, 0.5f },
                            Placed { 2, 0.375f, 0.75f, 0.25f, 0.625f }, Placed { 3, 0.375f, 0.625f, 0.25f, 0.625f } })
    {
        SCOPED_TRACE (c.style);
        style.setValue (c.style);
        taps.computeTaps (0);
        EXPECT_NEAR (taps.getX (1, 0) + 1.0f, c.left1, 1.0e-4f);
        EXPECT_NEAR (taps.getX (2, 0) + 1.0f, c.left2, 1.0e-4f);
        taps.computeTaps (1);
        EXPECT_NEAR (taps.getX (1, 0) + 1.0f, c.right1, 1.0e-4f);
        EXPECT_NEAR (taps.getX (2, 0) + 1.0f, c.right2, 1.0e-4f);
        EXPECT_FLOAT_EQ (taps.getX (0, 0), -1.0f) << "the dry bar at the left edge";
    }
}

// In a tempo mode the delay's rate is the rounded tempo value less 6; the
// dotted mode stretches the spacing by 1.5 and triplets by 2/3. The right
// channel follows the aux controls unless the style is "Mono".
TEST (LumaroEffectsDisplays, DelayTempoModesSpaceTheTapsByTheirMultiplier)
{
    SynthSlider sync ("delay_sync"), tempo ("delay_tempo"), auxSync ("delay_aux_sync"), auxTempo ("delay_aux_tempo");
    SynthSlider style ("delay_style"), feedback ("delay_feedback");
    DelayViewer taps (50);
    taps.setControl (DelayViewer::kSync, &sync);
    taps.setControl (DelayViewer::kTempo, &tempo);
    taps.setControl (DelayViewer::kAuxSync, &auxSync);
    taps.setControl (DelayViewer::kAuxTempo, &auxTempo);
    taps.setControl (DelayViewer::kStyle, &style);
    taps.setControl (DelayViewer::kFeedback, &feedback);
    feedback.setValue (0.5);
    tempo.setValue (8.4);    // rounds to 8: rate 2
    auxTempo.setValue (6.6); // rounds to 7: rate 1
    const struct
    {
        int sync, style;
        float multiplier, rate, spacing; // the left channel's first echo after the dry bar
        float rightSpacing;
    } cases[] = {
        { 1, 1, 1.0f, 2.0f, 0.5f * 1.0f * 0.25f, 0.5f * 1.0f * 0.5f },
        { 2, 1, 1.5f, 2.0f, 0.5f * 1.5f * 0.25f, 0.5f * 1.5f * 0.5f },
        { 3, 1, 2.0f / 3.0f, 2.0f, 0.5f * (2.0f / 3.0f) * 0.25f, 0.5f * (2.0f / 3.0f) * 0.5f },
        { 2, 0, 1.5f, 2.0f, 0.5f * 1.5f * 0.25f, 0.5f * 1.5f * 0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sync) + " " + juce::String (c.style));
        sync.setValue (c.sync);
        auxSync.setValue (c.sync);
        style.setValue (c.style);
        EXPECT_FLOAT_EQ (taps.tempoMultiplier (0), c.multiplier);
        EXPECT_FLOAT_EQ (taps.rateValue (0), c.rate);
        taps.computeTaps (0);
        EXPECT_NEAR (taps.getX (1, 0) + 1.0f, c.spacing, 1.0e-5f);
        EXPECT_NEAR (taps.getX (2, 0) - taps.getX (1, 0), c.spacing, 1.0e-5f);
        taps.computeTaps (1);
        EXPECT_NEAR (taps.getX (1, 0) + 1.0f, c.rightSpacing, 1.0e-5f);
    }
}

// Dragging the taps moves the feedback by the vertical movement over the
// display's width (up raises it); dragging the band reports the movement as
// fractions of the display, up positive.
TEST (LumaroEffectsDisplays, DelayDragsMoveTheFeedbackAndReportTheBandsMovement)
{
    SynthSlider feedback ("delay_feedback");
    DelayViewer taps (50);
    taps.setControl (DelayViewer::kFeedback, &feedback);
    taps.setSize (200, 80);
    const double range = feedback.getMaximum() - feedback.getMinimum();
    ASSERT_GT (range, 0.0);
    feedback.setValue (feedback.getMinimum() + 0.25 * range, juce::dontSendNotification);
    const double start = feedback.getValue();
    const juce::Point<float> down (100.0f, 50.0f);
    taps.mouseDown (mouseEvent (taps, down, down));
    taps.mouseDrag (mouseEvent (taps, { 130.0f, 40.0f }, down));
    EXPECT_NEAR (feedback.getValue(), start + 10.0 * range / 200.0, 1e-6) << "10 pixels up over a width of 200";
    taps.mouseDrag (mouseEvent (taps, { 130.0f, 60.0f }, down));
    EXPECT_NEAR (feedback.getValue(), start - 10.0 * range / 200.0, 1e-6) << "then 20 down from there";

    struct Heard : DelayFilterViewer::Listener
    {
        std::vector<std::pair<float, float>> moves;
        void filterViewDragged (float dx, float dy) override { moves.emplace_back (dx, dy); }
    } heard;
    DelayFilterViewer band (64);
    band.setSize (124, 96);
    band.addListener (&heard);
    const juce::Point<float> at (20.0f, 60.0f);
    band.mouseDown (mouseEvent (band, at, at));
    band.mouseDrag (mouseEvent (band, { 51.0f, 36.0f }, at));
    band.mouseDrag (mouseEvent (band, { 20.0f, 84.0f }, at));
    ASSERT_EQ (heard.moves.size(), 2u);
    EXPECT_NEAR (heard.moves[0].first, 31.0f / 124.0f, 1e-6f);
    EXPECT_NEAR (heard.moves[0].second, 24.0f / 96.0f, 1e-6f);
    EXPECT_NEAR (heard.moves[1].first, -31.0f / 124.0f, 1e-6f);
    EXPECT_NEAR (heard.moves[1].second, -48.0f / 96.0f, 1e-6f);
}

namespace
{
std::vector<int> idsOf (const PopupItems& menu)
{
    std::vector<int> ids;
    for (const auto& item : menu.items)
        ids.push_back (item.id);
    return ids;
}
} // namespace

TEST (LumaroPresetSelector, MenusOfferWhatTheLibraryAndTuningAllow)
{
    EffectsRig rig;
    auto& library = rig.plugin.getLibrary();
    library.clear();
    EXPECT_EQ (idsOf (createPresetMainMenu (rig.plugin)), (std::vector<int> { 3, 2, -1, 4, 8, -1, 1, -1, 9 }));
    EXPECT_EQ (createPresetMainMenu (rig.plugin).items[4].name, "Keep Library in Patch: On");
    EXPECT_EQ (idsOf (createPresetLibraryList (rig.plugin)), (std::vector<int> { 3, 4 }));

    for (const char* name : { "Warm", "Cold" })
    {
        LumaroLibrary::Entry entry;
        entry.name = name;
        entry.bank = name == std::string ("Cold") ? "Winter" : "";
        entry.data = rig.plugin.saveToJson();
        library.appendEntry (LumaroLibrary::kPresets, entry);
    }
    library.editEntry (LumaroLibrary::kPresets, 1).edited = true;
    library.currentPresetIndex = 1;
    const auto menu = createPresetMainMenu (rig.plugin);
    EXPECT_EQ (idsOf (menu), (std::vector<int> { 3, 2, -1, 4, 5, 6, 7, 8, -1, 1, -1, 9 }));
    EXPECT_TRUE (juce::String (menu.items[7].name).startsWith ("Keep Library in Patch: On ("));
    EXPECT_TRUE (juce::String (menu.items[7].name).endsWith (" KB)"));
    const auto list = createPresetLibraryList (rig.plugin);
    EXPECT_EQ (idsOf (list), (std::vector<int> { 3, 4, -1, 1000, 1001 }));
    EXPECT_EQ (list.items[3].name, "Warm");
    EXPECT_EQ (list.items[4].name, "Winter / Cold *");
    EXPECT_FALSE (list.items[3].selected);
    EXPECT_TRUE (list.items[4].selected);

    // Sizes as the menu writes them.
    const std::pair<juce::int64, const char*> sizes[] = { { 0, "1 KB" }, { 2047, "1 KB" }, { 2048, "2 KB" },
                                                          { 1048575, "1023 KB" }, { 1048576, "1.0 MB" },
                                                          { 3565158, "3.4 MB" } };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ (librarySizeText (bytes), juce::String (text)) << bytes;
}

TEST (LumaroPresetSelector, MenuChoicesLoadRemoveKeepAndInitialize)
{
    EffectsRig rig;
    auto& library = rig.plugin.getLibrary();
    library.clear();
    for (auto [name, volume] : { std::pair { "First", 1000.0 }, std::pair { "Second", 3000.0 } })
    {
        LumaroLibrary::Entry entry;
        entry.name = name;
        entry.data = rig.plugin.saveToJson();
        entry.data["settings"]["volume"] = volume;
        library.appendEntry (LumaroLibrary::kPresets, entry);
    }
    juce::Component::SafePointer<SynthPresetSelector> selector (rig.frame().getHeader()->getPresetSelector());
    handlePresetMenuChoice (selector, kFirstLibraryPreset + 1);
    EXPECT_EQ (library.currentPresetIndex, 1);
    EXPECT_FLOAT_EQ (rig.control ("volume"), 3000.0f);
    // An id past the list (the library changed while the menu was open) does nothing.
    handlePresetMenuChoice (selector, kFirstLibraryPreset + 7);
    EXPECT_EQ (library.currentPresetIndex, 1);

    const bool keep = library.keepInPatch;
    handlePresetMenuChoice (selector, kKeepLibrary);
    EXPECT_NE (library.keepInPatch, keep);

    handlePresetMenuChoice (selector, kRemovePreset);
    ASSERT_EQ (library.entries (LumaroLibrary::kPresets).size(), 1u);
    EXPECT_EQ (library.editEntry (LumaroLibrary::kPresets, 0).name, "First");

    // Initialize: the default sound, no current entry, the knobs follow.
    rig.plugin.valueChangedInternal ("chorus_dry_wet", 0.9f);
    handlePresetMenuChoice (selector, kInitializePreset);
    EXPECT_EQ (library.currentPresetIndex, -1);
    EXPECT_FLOAT_EQ (rig.control ("chorus_dry_wet"), Parameters::getDetails ("chorus_dry_wet").defaultValue);
    EXPECT_FLOAT_EQ ((float) rig.page().getContainer()->getAllSliders().at ("chorus_dry_wet")->getValue(),
                     Parameters::getDetails ("chorus_dry_wet").defaultValue);
    EXPECT_EQ (selector->getPresetSelector()->getText(), "Init Preset");

    // The save button shows the save overlay in preset mode.
    auto* save = rig.frame().getSaveSection();
    save->setSavePresetMode (false);
    selector->buttonClicked (selector->getSaveButton());
    EXPECT_TRUE (save->isVisible());
    EXPECT_TRUE (save->isSavePresetMode());

    // A selector that is gone changes nothing.
    rig.editor.reset();
    handlePresetMenuChoice (selector, kKeepLibrary);
    EXPECT_EQ (library.keepInPatch, ! keep);
}

TEST (LumaroPresetSelector, ABankExportAsksBeforeReplacingTheFileItsExtensionNames)
{
    EffectsRig rig;
    LumaroLibrary::Entry entry;
    entry.name = "Pad";
    entry.data = rig.plugin.saveToJson();
    rig.plugin.getLibrary().appendEntry (LumaroLibrary::kPresets, entry);
    const juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const juce::File typed = folder.getChildFile ("Mine"), named = folder.getChildFile ("Mine.deradivuv");
    ASSERT_TRUE (named.replaceWithText ("someone else's file"));
    int asked = 0;
    std::function<void()> goAhead;
    auto confirm = [&] (const juce::String& question, std::function<void()> yes) {
        ++asked;
        EXPECT_TRUE (question.contains ("Mine.deradivuv"));
        goAhead = yes;
    };
    // The dialog asked about "Mine"; "Mine.deradivuv" exists: asked again,
    // and nothing is written before the answer.
    exportBankToChosenFile (rig.plugin, typed, confirm);
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (named.loadFileAsString(), "someone else's file");
    ASSERT_TRUE (goAhead != nullptr);
    goAhead();
    EXPECT_NE (named.loadFileAsString(), "someone else's file");
    // A name that already carries the extension was the dialog's question.
    exportBankToChosenFile (rig.plugin, named, confirm);
    EXPECT_EQ (asked, 1);
    folder.deleteRecursively();
}

// The question about replacing a bank file stays on the desktop while its
// card goes (the host removes the instrument): its "Replace" then writes
// nothing, with no synth behind it to write from.
TEST (LumaroPresetSelector, ABankQuestionAnsweredAfterTheSynthWentWritesNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the question is a window on the desktop");
    auto plugin = std::make_unique<SynthPlugin>();
    plugin->prepareToPlay (48000.0, 32);
    std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (plugin->createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->setSize (1400, 820);
    LumaroLibrary::Entry entry;
    entry.name = "Pad";
    entry.data = plugin->saveToJson();
    plugin->getLibrary().appendEntry (LumaroLibrary::kPresets, entry);
    const juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const juce::File named = folder.getChildFile ("Mine.deradivuv");
    ASSERT_TRUE (named.replaceWithText ("someone else's file"));

    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    juce::Component::SafePointer<SynthPresetSelector> selector (
        editor->getFullInterface()->getHeader()->getPresetSelector());
    handlePresetMenuChoice (selector, kExportBank);
    setFileChoiceHook (nullptr);
    ASSERT_EQ (asked.size(), 1u);
    asked[0].callback (folder.getChildFile ("Mine"));
    drainMessages();
    auto* box = brimvale::test::onDesktop<juce::AlertWindow> ("Export Bank");
    ASSERT_NE (box, nullptr);
    juce::TextButton* replace = brimvale::test::buttonNamed (*box, "Replace");
    ASSERT_NE (replace, nullptr);

    editor.reset();
    plugin.reset();
    replace->triggerClick();
    drainMessages();
    EXPECT_EQ (brimvale::test::onDesktop<juce::AlertWindow> ("Export Bank"), nullptr);
    EXPECT_EQ (named.loadFileAsString(), "someone else's file");
    folder.deleteRecursively();
}

// The export command writes the current sound back into its library entry
// before its dialog opens: a cancelled export still leaves the entry
// written, and a change made while the dialog is open is not in the bank.
TEST (LumaroPresetSelector, ExportBankWritesTheSoundBackBeforeItsDialogOpens)
{
    EffectsRig rig;
    auto& library = rig.plugin.getLibrary();
    library.clear();
    rig.plugin.setPresetName ("Pad");
    rig.plugin.storeCurrentStateInLibrary ("Pad.rozoz");
    rig.plugin.valueChanged ("volume", 2222.0f);
    std::vector<FileChoiceRequest> asked;
    setFileChoiceHook ([&] (FileChoiceRequest request) { asked.push_back (std::move (request)); });
    juce::Component::SafePointer<SynthPresetSelector> selector (rig.frame().getHeader()->getPresetSelector());
    handlePresetMenuChoice (selector, kExportBank);
    setFileChoiceHook (nullptr);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Export Bank");
    ASSERT_EQ (library.entries (LumaroLibrary::kPresets).size(), 1u);
    EXPECT_TRUE (library.entries (LumaroLibrary::kPresets)[0].edited) << "written back as the dialog opens";
    EXPECT_EQ (library.entries (LumaroLibrary::kPresets)[0].data["settings"]["volume"], 2222.0);

    rig.plugin.valueChanged ("volume", 3333.0f);
    const juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    asked[0].callback (folder.getChildFile ("Live"));
    juce::ZipFile zip (folder.getChildFile ("Live.deradivuv"));
    ASSERT_EQ (zip.getNumEntries(), 1);
    std::unique_ptr<juce::InputStream> member (zip.createStreamForEntry (0));
    ASSERT_NE (member, nullptr);
    const auto written = nlohmann::json::parse (member->readEntireStreamAsString().toStdString());
    EXPECT_EQ (written["settings"]["volume"], 2222.0) << "the sound as the dialog opened";
    folder.deleteRecursively();
}

TEST (LumaroEffectsDisplays, PhaserCurveFollowsTheCutoffTheEngineRuns)
{
    EffectsRig rig;
    auto* section = rig.showOnly<PhaserSection> (Chain::kPhaser);
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    sliders.at ("phaser_center")->setValue (40.0, juce::sendNotificationSync);
    sliders.at ("phaser_mod_depth")->setValue (48.0, juce::sendNotificationSync);
    sliders.at ("phaser_feedback")->setValue (0.0, juce::sendNotificationSync);
    sliders.at ("phaser_blend")->setValue (0.0, juce::sendNotificationSync);
    sliders.at ("phaser_dry_wet")->setValue (1.0, juce::sendNotificationSync);
    juce::MidiBuffer midi;
    for (int i = 0; i < 400; ++i)
        rig.playBlock (midi);
    auto* response = section->getResponse();
    const auto* probe = response->findStatusOutput ("phaser_cutoff");
    ASSERT_NE (probe, nullptr);
    const float running = probe->value()[0];
    ASSERT_GT (std::abs (running - 40.0f), 2.0f) << "the sweep moved the cutoff away from the knob";
    response->computeCurve (0);
    // The notch above the cutoff sits 15.3 semitones over the running cutoff.
    int lowest = -1;
    float deepest = -1.0e9f;
    for (int i = 0; i < response->getNumPoints(); ++i)
    {
        const float note = 8.0f + 129.0f * (float) i / 255.0f;
        if (note > running && response->getYAt (i) > deepest)
        {
            deepest = response->getYAt (i);
            lowest = i;
        }
    }
    ASSERT_GE (lowest, 0);
    EXPECT_NEAR (8.0f + 129.0f * (float) lowest / 255.0f - running, 15.3f, 1.5f);
}

TEST (LumaroEffectsModulation, EffectKnobsGetMetersAndDisplaysFollowTheModulatedValue)
{
    EffectsRig rig;
    ModulationManager* manager = rig.frame().getModulationManager();
    ASSERT_NE (manager, nullptr);
    // Every effect knob the engine reads back a modulated value for has its
    // meter on the manager, and only those.
    int withMeters = 0;
    for (int id = 0; id < Chain::kNumEffects; ++id)
        for (const auto& [name, slider] : rig.page().getEffectSection (id)->getAllSliders())
        {
            const bool readable = rig.plugin.getEngine().getModulationReadout (name, false) != nullptr;
            ModulationMeter* meter = manager->getMeter (name);
            EXPECT_EQ (meter != nullptr, readable) << name;
            if (meter != nullptr)
            {
                EXPECT_EQ (meter->getControl(), slider) << name;
                ++withMeters;
            }
        }
    EXPECT_GT (withMeters, 40);

    rig.order().getEffect (rig.positionOf (Chain::kFilterFx))->getPowerButton()->setToggleState (true, juce::sendNotificationSync);
    drainMessages();
    SynthSlider* cutoff = rig.page().getEffectSection (Chain::kFilterFx)->getAllSliders().at ("filter_fx_cutoff");
    cutoff->setValue (40.0, juce::sendNotificationSync);
    // Through the frame's link, as the matrix makes a connection: the meter
    // shows at once.
    rig.editor->connectModulation ("macro_control_1", "filter_fx_cutoff");
    drainMessages();
    rozoz::ModulationConnection* connection = rig.plugin.getConnection ("macro_control_1", "filter_fx_cutoff");
    ASSERT_NE (connection, nullptr);
    ModulationMeter* meter = manager->getMeter ("filter_fx_cutoff");
    ASSERT_NE (meter, nullptr);
    EXPECT_TRUE (meter->isModulated());
    EXPECT_TRUE (meter->isVisible());
    EXPECT_EQ (meter->getBounds(), manager->getLocalArea (cutoff, cutoff->getModulationMeterBounds()));

    const auto& bank = rig.plugin.getEngine().getModulationBank();
    int slot = 0;
    while (slot < (int) bank.size() && bank[(size_t) slot].get() != connection)
        ++slot;
    ASSERT_LT (slot, (int) bank.size());
    rig.plugin.getControls().at ("modulation_" + std::to_string (slot + 1) + "_amount")->set (0.5f);
    rig.plugin.getControls().at ("macro_control_1")->set (1.0f);
    juce::MidiBuffer midi;
    for (int i = 0; i < 64; ++i)
        rig.playBlock (midi);
    const float engine = rig.plugin.getEngine().getModulationReadout ("filter_fx_cutoff", false)->value()[0];
    ASSERT_GT (engine, 45.0f);
    // The display draws the filter where the engine has moved it ...
    EXPECT_FLOAT_EQ (response::sliderValue (cutoff, 0.0f), engine);
    meter->updateDrawing (false);
    EXPECT_GT (meter->getModulationPercent (0), (float) cutoff->valueToProportionOfLength (40.0) + 0.01f);
    // ... and the knob's own value while the effect is off or unmodulated.
    SynthButton* power = dynamic_cast<FilterSection*> (rig.page().getEffectSection (Chain::kFilterFx))->getPowerButton();
    power->setToggleState (false, juce::sendNotificationSync);
    drainMessages();
    EXPECT_FALSE (cutoff->isActive());
    EXPECT_FLOAT_EQ (response::sliderValue (cutoff, 0.0f), 40.0f);
    power->setToggleState (true, juce::sendNotificationSync);
    drainMessages();
    manager->disconnectModulation ("macro_control_1", "filter_fx_cutoff");
    drainMessages();
    EXPECT_FLOAT_EQ (response::sliderValue (cutoff, 0.0f), 40.0f);
    EXPECT_FALSE (meter->isVisible());
}

TEST (LumaroEffectsDisplays, DistortionCurveIsTheEnginesShaperAndItsDragMovesTheDrive)
{
    EffectsRig rig;
    auto* section = rig.showOnly<DistortionSection> (Chain::kDistortion);
    ASSERT_NE (section, nullptr);
    DistortionViewer* viewer = section->getTransferViewer();
    ASSERT_NE (viewer, nullptr);
    ASSERT_GT (viewer->getWidth(), 10);
    ASSERT_GT (viewer->getHeight(), 10);
    EXPECT_TRUE (section->getLocalBounds().contains (viewer->getBounds()));
    EXPECT_FALSE (viewer->getBounds().intersects (section->getFilterResponse()->getBounds()));
    SynthSlider* type = section->getKnob ("distortion_type");
    SynthSlider* drive = section->getKnob ("distortion_drive");
    const float h = (float) viewer->getHeight();
    auto yOf = [h] (float out) { return h * 0.5f * (1.0f - out * 0.9f); };

    struct Case
    {
        int type;
        float driveDb;
        float lastOut; // the curve's value at input 1
    };
    const Case cases[] = {
        { rozoz::Distortion::kHardClip, 12.0f, 1.0f }, // four times the gain, held at the rail
        { rozoz::Distortion::kHardClip, -6.0206f, 0.5f },
        { rozoz::Distortion::kLinearFold, 0.0f, 1.0f },
        { rozoz::Distortion::kLinearFold, 6.0206f, 0.0f }, // twice the gain folds the top back to 0
        { rozoz::Distortion::kBitCrush, 30.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        type->setValue (c.type, juce::sendNotificationSync);
        drive->setValue (c.driveDb, juce::sendNotificationSync);
        viewer->drawTransferCurve (0);
        ASSERT_EQ (viewer->getNumPoints(), DistortionViewer::kResolution);
        const float d = rozoz::Distortion::driveParameter (c.type, rozoz::poly_float (c.driveDb))[0];
        for (int i = 0; i < DistortionViewer::kResolution; ++i)
        {
            const float u = (float) i / (float) (DistortionViewer::kResolution - 1);
            const float out = rozoz::Distortion::shapeValue (c.type, rozoz::poly_float (2.0f * u - 1.0f), rozoz::poly_float (d))[0];
            ASSERT_NEAR (viewer->getYAt (i), yOf (out), 1.0e-3f) << c.type << " " << i;
            ASSERT_NEAR (viewer->getXAt (i), u * (float) viewer->getWidth(), 1.0e-3f);
        }
        EXPECT_NEAR (viewer->getYAt (DistortionViewer::kResolution - 1), yOf (c.lastOut), 0.02f * h)
            << c.type << " " << c.driveDb;
        EXPECT_NEAR (viewer->getYAt (DistortionViewer::kResolution / 2), yOf (0.0f), 0.03f * h) << c.type;
    }
    // Soft clip at 0 dB bends below the straight line but keeps its sign.
    type->setValue (rozoz::Distortion::kSoftClip, juce::sendNotificationSync);
    drive->setValue (0.0, juce::sendNotificationSync);
    viewer->drawTransferCurve (0);
    const float top = viewer->getYAt (DistortionViewer::kResolution - 1);
    EXPECT_GT (top, yOf (1.0f));
    EXPECT_LT (top, yOf (0.5f));

    // Up by a tenth of the width is a tenth of the drive's 60 dB; the
    // horizontal part does nothing; the range ends hold.
    auto drag = [&] (juce::Point<int> from, juce::Point<int> to) {
        viewer->mouseDown (mouseEvent (*viewer, from.toFloat(), from.toFloat()));
        viewer->mouseDrag (mouseEvent (*viewer, to.toFloat(), from.toFloat()));
        viewer->mouseUp (mouseEvent (*viewer, to.toFloat(), from.toFloat()));
        drainMessages();
    };
    const int tenth = viewer->getWidth() / 10;
    drag ({ 5, 40 }, { 60, 40 - tenth });
    EXPECT_NEAR (drive->getValue(), 60.0 * tenth / viewer->getWidth(), 1.0e-4);
    EXPECT_NEAR (rig.control ("distortion_drive"), drive->getValue(), 1.0e-4);
    drag ({ 5, 40 }, { 5, 40 + 4 * viewer->getWidth() });
    EXPECT_EQ (drive->getValue(), drive->getMinimum());
}

// The transfer curve is filled to its own centre line (input and output 0),
// not to the skin's fill centre the other displays use; switched off, it is
// one grey curve whose fill keeps the disabled colour whole.
TEST (LumaroEffectsDisplays, DistortionCurveIsFilledToItsCentreLine)
{
    EffectsRig rig;
    auto* section = rig.showOnly<DistortionSection> (Chain::kDistortion);
    ASSERT_NE (section, nullptr);
    DistortionViewer* viewer = section->getTransferViewer();
    ASSERT_NE (section->findValue (Skin::kWidgetFillCenter), 0.0f) << "the skin's own fill centre differs";
    ASSERT_GT (section->findValue (Skin::kWidgetFillFade), 0.0f);
    rig.render();
    const float h = (float) viewer->getHeight();
    EXPECT_NEAR (viewer->baseline(), 0.5f * h, 1.0e-3f);
    const juce::Colour lit = viewer->findColour (Skin::kWidgetSecondary1, true);
    const float fade = section->findValue (Skin::kWidgetFillFade);
    EXPECT_NEAR (viewer->getFillColorAtBaseline().getAlpha(), lit.getAlpha() * (1.0f - fade), 1.0f);

    // Switched off the section lies under its off overlay, so the display is
    // made inactive alone here, as switching off makes it.
    viewer->setActive (false);
    rig.render();
    EXPECT_NEAR (viewer->baseline(), 0.5f * h, 1.0e-3f);
    EXPECT_EQ (viewer->getFillColorAtBaseline(), viewer->findColour (Skin::kWidgetSecondaryDisabled, true));
}

// The distortion's filter is drawn with 256 points spread evenly across
// the display, the first on its left edge and the last on its right.
TEST (LumaroEffectsDisplays, DistortionFilterCurveHas256PointsAcrossTheDisplay)
{
    EffectsRig rig;
    auto* section = rig.showOnly<DistortionSection> (Chain::kDistortion);
    ASSERT_NE (section, nullptr);
    section->getKnob ("distortion_filter_order")->setValue (1.0, juce::sendNotificationSync);
    drainMessages();
    DistortionFilterResponse* response = section->getFilterResponse();
    rig.render();
    ASSERT_EQ (response->getNumPoints(), 256);
    const float w = (float) response->getWidth();
    ASSERT_GT (w, 10.0f);
    for (int i : { 0, 1, 100, 254, 255 })
        EXPECT_NEAR (response->getXAt (i), (float) i * w / 255.0f, 1.0e-3f) << i;
}

// The distortion's type knob and the compressor's mode are narrow: each
// shows the short name of its choice, while its list offers the full names.
TEST (LumaroEffectsDisplays, NarrowSelectorsShowShortNamesAndListTheFullOnes)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    struct Case
    {
        int effect;
        const char* control;
        std::vector<const char*> shown, listed;
    };
    const Case cases[] = {
        { Chain::kDistortion,
          "distortion_type",
          { "Soft Clip", "Hard Clip", "Lin Fold", "Sine Fold", "Bit Crush", "Down Samp" },
          { "Soft Clip", "Hard Clip", "Linear Fold", "Sine Fold", "Bit Crush", "Down Sample" } },
        { Chain::kCompressor,
          "compressor_enabled_bands",
          { "Multiband", "Low Band", "High Band", "Single" },
          { "Multiband", "Low Band", "High Band", "Single Band" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.control);
        SynthSection* section = rig.page().getEffectSection (c.effect);
        ASSERT_NE (section, nullptr);
        auto* selector = dynamic_cast<TextSelector*> (section->getAllSliders().at (c.control));
        ASSERT_NE (selector, nullptr);
        brimvale::test::expectShownAndListedNames (*selector, c.shown, c.listed);
    }
}

// A rate's mode shows the value popup when a wheel step or a double click
// changes it, as every knob does; only the text selectors, which show their
// value themselves, keep it closed.
TEST (LumaroEffectsDisplays, TheRateModeShowsItsValuePopupAndTextSelectorsDoNot)
{
    EffectsRig rig;
    // Two panels only, so the column fits and the wheel reaches the controls.
    rig.showOnly<SynthSection> (Chain::kDelay);
    rig.order().getEffect (rig.positionOf (Chain::kCompressor))->getPowerButton()->setToggleState (true, juce::sendNotificationSync);
    drainMessages();
    auto& delay = *rig.page().getEffectSection (Chain::kDelay);
    auto& compressor = *rig.page().getEffectSection (Chain::kCompressor);
    SynthSlider* mode = delay.getAllSliders().at ("delay_sync");
    SynthSlider* bands = compressor.getAllSliders().at ("compressor_enabled_bands");
    ASSERT_NE (dynamic_cast<TempoSelector*> (mode), nullptr);
    ASSERT_NE (dynamic_cast<TextSelector*> (bands), nullptr);
    ASSERT_TRUE (mode->isScrollWheelEnabled());
    ASSERT_TRUE (bands->isScrollWheelEnabled());
    PopupDisplay* popup = rig.frame().getPopupDisplay (true);
    const juce::MouseWheelDetails up { 0.0f, 1.0f, false, false, false };
    const juce::Point<float> at (4.0f, 4.0f);

    struct Case
    {
        SynthSlider* slider;
        bool wheel;
        double from, to;
        const char* shown; // null: no popup
    };
    const Case cases[] = {
        { mode, true, 1.0, 2.0, "Tempo Dotted" },
        { mode, false, 3.0, 1.0, "Tempo" },
        { bands, true, 1.0, 2.0, nullptr },
        { bands, false, 3.0, 0.0, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.slider->getName() + (c.wheel ? " wheel" : " double click"));
        c.slider->setValue (c.from, juce::sendNotificationSync);
        popup->setVisible (false);
        if (c.wheel)
            c.slider->mouseWheelMove (mouseEvent (*c.slider, at, at, {}), up);
        else
            c.slider->mouseDoubleClick (mouseEvent (*c.slider, at, at));
        EXPECT_DOUBLE_EQ (c.slider->getValue(), c.to);
        EXPECT_EQ (popup->isVisible(), c.shown != nullptr);
        if (c.shown != nullptr)
            EXPECT_EQ (popup->getText(), juce::String (c.shown));
        drainMessages();
    }
}

// The distortion's filter is in the chain only with an order: at "None" its
// knobs and its response are grey, and they light again with "Pre" or
// "Post" only while the effect is on, however the order arrives.
TEST (LumaroEffectsDisplays, DistortionFilterIsGreyWhileItsOrderIsNone)
{
    EffectsRig rig;
    auto* section = rig.showOnly<DistortionSection> (Chain::kDistortion);
    ASSERT_NE (section, nullptr);
    SynthSlider* order = section->getKnob ("distortion_filter_order");
    SynthButton* power = section->getPowerButton();
    DistortionFilterResponse* response = section->getFilterResponse();
    DistortionViewer* transfer = section->getTransferViewer();
    const std::vector<SynthSlider*> filterKnobs = { section->getKnob ("distortion_filter_cutoff"),
                                                    section->getKnob ("distortion_filter_resonance"),
                                                    section->getKnob ("distortion_filter_blend") };
    const juce::Colour lit = response->findColour (Skin::kWidgetPrimary1, true);
    const juce::Colour grey = response->findColour (Skin::kWidgetPrimaryDisabled, true);
    const juce::Colour arc = filterKnobs[0]->findColour (Skin::kRotaryArc, true);
    ASSERT_NE (lit, grey);
    // Pixels of a colour (within a small tolerance) inside a widget.
    auto count = [&] (const juce::Image& picture, juce::Component* widget, juce::Colour colour) {
        const auto area = rig.editor->getLocalArea (widget, widget->getLocalBounds());
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const juce::Colour c = picture.getPixelAt (x, y);
                const int distance = std::abs (c.getRed() - colour.getRed())
                                     + std::abs (c.getGreen() - colour.getGreen())
                                     + std::abs (c.getBlue() - colour.getBlue());
                n += distance < 12;
            }
        return n;
    };
    auto expectFilterShown = [&] (bool filterLit, bool sectionOn, const char* step) {
        SCOPED_TRACE (step);
        EXPECT_EQ (section->isActive(), sectionOn);
        EXPECT_EQ (transfer->isActive(), sectionOn);
        EXPECT_EQ (response->isActive(), filterLit);
        for (SynthSlider* knob : filterKnobs)
            EXPECT_EQ (knob->isActive(), filterLit) << knob->getName();
        if (! sectionOn)
            return; // the off overlay lies over everything
        const juce::Image picture = rig.render();
        EXPECT_EQ (count (picture, response, lit) > 0, filterLit);
        EXPECT_EQ (count (picture, response, grey) > 0, ! filterLit);
        EXPECT_GT (count (picture, transfer, lit), 0) << "the distortion itself is in use";
        EXPECT_EQ (count (picture, filterKnobs[0], arc) > 0, filterLit) << "the cutoff's value arc";
    };

    // A fresh sound has no filter order.
    ASSERT_EQ ((int) order->getValue(), 0);
    expectFilterShown (false, true, "default order None");
    order->setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.control ("distortion_filter_order"), 1.0f);
    expectFilterShown (true, true, "Pre");
    order->setValue (0.0, juce::sendNotificationSync);
    expectFilterShown (false, true, "None again");
    order->setValue (2.0, juce::sendNotificationSync);
    expectFilterShown (true, true, "Post");

    power->setToggleState (false, juce::sendNotificationSync);
    drainMessages();
    expectFilterShown (false, false, "effect off");
    power->setToggleState (true, juce::sendNotificationSync);
    drainMessages();
    expectFilterShown (true, true, "on again with Post");
    order->setValue (0.0, juce::sendNotificationSync);
    power->setToggleState (false, juce::sendNotificationSync);
    power->setToggleState (true, juce::sendNotificationSync);
    drainMessages();
    expectFilterShown (false, true, "on again with None");

    // The host's parameter, on the editor's next tick.
    ValueBridge* bridge = rig.plugin.getBridge ("distortion_filter_order");
    ASSERT_NE (bridge, nullptr);
    bridge->setValue (bridge->toNormalised (1.0f));
    rig.frame().timerCallback();
    expectFilterShown (true, true, "host Pre");
    bridge->setValue (bridge->toNormalised (0.0f));
    rig.frame().timerCallback();
    expectFilterShown (false, true, "host None");
    bridge->setValue (bridge->toNormalised (2.0f));
    rig.frame().timerCallback();
    expectFilterShown (true, true, "host Post");

    // A preset without a filter order.
    ASSERT_TRUE (rig.loadPresetWith ({ { "distortion_filter_order", 0.0 }, { "distortion_on", 1.0 } }));
    expectFilterShown (false, true, "preset with None");
}

TEST (LumaroEffectsDisplays, EqualizerSpectrumShowsWhatTheEqualizerHears)
{
    EffectsRig rig;
    auto* section = rig.showOnly<EqualizerSection> (Chain::kEq);
    ASSERT_NE (section, nullptr);
    Spectrogram* spectrum = section->getSpectrum();
    ASSERT_NE (spectrum, nullptr);
    // Under the response curve, leaving its handles the mouse.
    EXPECT_EQ (spectrum->getBounds(), section->getResponse()->getBounds());
    bool clicks = true, childClicks = true;
    spectrum->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    rig.playBlock (midi);
    midi.clear();
    for (int i = 0; i < 600; ++i)
        rig.playBlock (midi);

    // The copy the interface reads holds the engine's ring, newest last.
    const rozoz::StereoRing* ring = rig.plugin.getEngine().getEqualizerMemory();
    ASSERT_NE (ring, nullptr);
    float level = 0.0f;
    for (int age = 0; age < 2000; ++age)
        for (int lane = 0; lane < 2; ++lane)
        {
            const float copied = rig.plugin.getEqualizerMemorySample (lane, SynthBase::kAudioMemorySize - 1 - age);
            ASSERT_EQ (copied, ring->get (lane, age)) << age << " " << lane;
            level = std::max (level, std::abs (copied));
        }
    ASSERT_GT (level, 0.01f) << "the note reaches the equalizer";

    // The drawn spectrum peaks at the note's 440 Hz, not where nothing sounds;
    // it spans the cutoffs' range, 8.18 Hz x 2^(8/12) to 8.18 Hz x 2^(136/12).
    rig.render();
    const float lowest = 8.175799f * std::pow (2.0f, 8.0f / 12.0f), highest = 8.175799f * std::pow (2.0f, 136.0f / 12.0f);
    EXPECT_FLOAT_EQ (spectrum->getMinFrequency(), lowest);
    EXPECT_FLOAT_EQ (spectrum->getMaxFrequency(), highest);
    const float octaves = std::log2 (highest / lowest);
    const int at440 = (int) std::lround (std::log2 (440.0f / lowest) / octaves * (Spectrogram::kResolution - 1));
    int loudest = 0;
    for (int j = 0; j < Spectrogram::kResolution; ++j)
    {
        ASSERT_TRUE (std::isfinite (spectrum->getAmplitude (0, j))) << j;
        if (spectrum->getAmplitude (0, j) > spectrum->getAmplitude (0, loudest))
            loudest = j;
    }
    EXPECT_NEAR (loudest, at440, 6);
    EXPECT_GT (spectrum->getAmplitude (0, at440), 10.0f * spectrum->getAmplitude (0, at440 / 2));
}

// The chorus display reads the engine's four "chorus_delays" outputs, one
// frequency per voice (the reciprocal of its delay): bar k shows lane k mod 4
// of output k / 4 + 1 at 2 x delay / 70 ms - 1, across the middle half of the
// height, for the 4 x "Voices" bars in use; the others stand off the screen.
TEST (LumaroEffectsDisplays, TheChorusBarsStandAtTheirVoicesDelays)
{
    EffectsRig rig;
    auto* chorus = rig.showOnly<ChorusSection> (Chain::kChorus);
    ASSERT_NE (chorus, nullptr);
    ChorusViewer* bars = chorus->getVoiceViewer();
    ASSERT_NE (bars, nullptr);
    float delays[ChorusViewer::kNumBars];
    for (int group = 0; group < 4; ++group)
    {
        auto* probe = const_cast<brvl_lumaro::rozoz::StatusProbe*> (
            rig.plugin.getEngine().getStatusOutput ("chorus_delays" + std::to_string (group + 1)));
        ASSERT_NE (probe, nullptr) << group;
        float hz[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            delays[group * 4 + lane] = 0.002f + 0.004f * (float) (group * 4 + lane); // 2 to 62 ms
            hz[lane] = 1.0f / delays[group * 4 + lane];
        }
        probe->store (brvl_lumaro::rozoz::poly_float (hz[0], hz[1], hz[2], hz[3]));
    }
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    for (const int voices : { 1, 2, 4 })
    {
        SCOPED_TRACE (voices);
        chorus->getAllSliders().at ("chorus_voices")->setValue (voices, juce::dontSendNotification);
        bars->render (wrapper, true);
        for (int k = 0; k < ChorusViewer::kNumBars; ++k)
        {
            const float x = k < 4 * voices ? 2.0f * delays[k] / 0.07f - 1.0f : -2.0f;
            EXPECT_NEAR (bars->getX (k, 0), x, 1.0e-4f) << k;
            if (k < 4 * voices)
            {
                float low = 1.0f, high = -1.0f;
                for (int corner = 0; corner < 4; ++corner)
                {
                    low = std::min (low, bars->getY (k, corner));
                    high = std::max (high, bars->getY (k, corner));
                }
                EXPECT_FLOAT_EQ (low, -0.5f) << k;
                EXPECT_FLOAT_EQ (high, 0.5f) << k;
            }
        }
    }
}

TEST (LumaroEffectsDisplays, TheFilterPanelFollowsAModelTheHostSets)
{
    EffectsRig rig;
    auto* filter = rig.showOnly<FilterSection> (Chain::kFilterFx);
    ASSERT_NE (filter, nullptr);
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    const struct
    {
        int model, style;
        const char* shownKnob;  // visible for this model
        const char* hiddenKnob; // hidden for it
    } cases[] = { { FilterResponse::kComb, 1, "_blend_transpose", "_drive" },
                  { FilterResponse::kFormant, 0, "_formant_x", "_cutoff" },
                  { FilterResponse::kDigital, 2, "_cutoff", "_formant_x" } };
    for (const auto& c : cases)
    {
        // No notification reaches the panel: the next frame finds the change.
        rig.plugin.getControls().at ("filter_fx_model")->set ((float) c.model);
        rig.plugin.getControls().at ("filter_fx_style")->set ((float) c.style);
        filter->renderOpenGlComponents (wrapper, false);
        EXPECT_EQ (filter->getModel(), c.model);
        EXPECT_EQ (filter->getStyle(), c.style);
        EXPECT_EQ (filter->getResponse()->getModel(), c.model) << "the response draws the model set";
        EXPECT_TRUE (filter->getSelectorText().contains (FilterSection::modelName (c.model))) << filter->getSelectorText();
        EXPECT_TRUE (filter->getSlider (c.shownKnob)->isVisible()) << c.model << c.shownKnob;
        EXPECT_FALSE (filter->getSlider (c.hiddenKnob)->isVisible()) << c.model << c.hiddenKnob;
    }
}

TEST (LumaroEffectsDisplays, DisplayDragsShowTheValuesTheyMoveUntilReleaseOrExit)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    drainMessages();
    auto* filter = dynamic_cast<FilterSection*> (rig.page().getEffectSection (Chain::kFilterFx));
    auto* flanger = dynamic_cast<FlangerSection*> (rig.page().getEffectSection (Chain::kFlanger));
    auto* eq = dynamic_cast<EqualizerSection*> (rig.page().getEffectSection (Chain::kEq));
    auto* chorus = dynamic_cast<ChorusSection*> (rig.page().getEffectSection (Chain::kChorus));
    auto* delay = dynamic_cast<DelaySection*> (rig.page().getEffectSection (Chain::kDelay));
    ASSERT_TRUE (filter != nullptr && flanger != nullptr && eq != nullptr);
    ASSERT_TRUE (chorus != nullptr && delay != nullptr);
    filter->selectModelStyle (FilterResponse::kDigital, 0);

    struct Case
    {
        juce::Component* display;
        juce::Point<int> from, to;
        SynthSlider* primary;   // the first popup shows its value
        SynthSlider* secondary; // null: no second popup
    };
    const auto eqLow = eq->getResponse()->handlePosition (0).roundToInt();
    const Case cases[] = {
        { filter->getResponse(),
          { 40, 40 },
          { 60, 30 },
          filter->getSlider ("_cutoff"),
          filter->getSlider ("_resonance") },
        { eq->getResponse(), eqLow, eqLow + juce::Point<int> (10, 5), eq->getKnob ("eq_low_cutoff"),
          eq->getKnob ("eq_low_gain") },
    };
    for (const auto& c : cases)
    {
        ASSERT_NE (c.display, nullptr);
        const double before = c.primary->getValue();
        const auto from = c.from.toFloat(), to = c.to.toFloat();
        c.display->mouseDown (mouseEvent (*c.display, from, from));
        c.display->mouseDrag (mouseEvent (*c.display, to, from, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                          juce::MouseInputSource::defaultPressure, true));
        PopupDisplay* first = rig.frame().getPopupDisplay (true);
        PopupDisplay* second = rig.frame().getPopupDisplay (false);
        EXPECT_NE (c.primary->getValue(), before) << c.primary->getName() << ": the drag moved it";
        EXPECT_TRUE (first->isVisible()) << c.display->getName();
        if (c.primary != nullptr)
            EXPECT_EQ (first->getText(), c.primary->getTextFromValue (c.primary->getValue())) << c.display->getName();
        if (c.secondary != nullptr)
        {
            EXPECT_TRUE (second->isVisible());
            EXPECT_EQ (second->getText(), c.secondary->getTextFromValue (c.secondary->getValue()));
        }
        c.display->mouseUp (mouseEvent (*c.display, to, from));
        if (c.display == filter->getResponse() || c.display == eq->getResponse())
        {
            // The filter's and the equalizer's values stay up after the
            // release and go when the mouse leaves the display.
            EXPECT_TRUE (first->isVisible());
            EXPECT_TRUE (second->isVisible());
            c.display->mouseExit (mouseEvent (*c.display, to, from));
        }
        EXPECT_FALSE (first->isVisible()) << c.display->getName();
        EXPECT_FALSE (second->isVisible()) << c.display->getName();
        drainMessages();
    }

    // The flanger's, the chorus's and the delay's displays move their knobs
    // and show no value of their own. The drags go right and down: the knobs
    // an upward drag raises start at the top.
    const Case quiet[] = {
        { flanger->getResponse(),
          { 40, 40 },
          { 50, 50 },
          flanger->getKnob ("flanger_center"),
          flanger->getKnob ("flanger_feedback") },
        { chorus->getFilterViewer(),
          { 20, 20 },
          { 30, 25 },
          chorus->getKnob ("chorus_cutoff"),
          chorus->getKnob ("chorus_spread") },
        { delay->getFilterViewer(),
          { 20, 20 },
          { 30, 25 },
          delay->getKnob ("delay_filter_cutoff"),
          delay->getKnob ("delay_filter_spread") },
        { delay->getTapViewer(), { 20, 20 }, { 20, 10 }, delay->getKnob ("delay_feedback"), nullptr },
    };
    for (const auto& c : quiet)
    {
        ASSERT_NE (c.display, nullptr);
        const double before = c.primary->getValue();
        const double secondBefore = c.secondary != nullptr ? c.secondary->getValue() : 0.0;
        const auto from = c.from.toFloat(), to = c.to.toFloat();
        c.display->mouseDown (mouseEvent (*c.display, from, from));
        c.display->mouseDrag (mouseEvent (*c.display, to, from, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                          juce::MouseInputSource::defaultPressure, true));
        drainMessages();
        EXPECT_NE (c.primary->getValue(), before) << c.primary->getName() << ": the drag moved it";
        if (c.secondary != nullptr)
            EXPECT_NE (c.secondary->getValue(), secondBefore) << c.secondary->getName() << ": the drag moved it";
        EXPECT_FALSE (rig.frame().getPopupDisplay (true)->isVisible()) << c.primary->getName();
        EXPECT_FALSE (rig.frame().getPopupDisplay (false)->isVisible()) << c.primary->getName();
        c.display->mouseUp (mouseEvent (*c.display, to, from));
    }
}

namespace
{
std::vector<float> curveHeights (const OpenGlLineRenderer& line)
{
    std::vector<float> y;
    for (int i = 0; i < line.getNumPoints(); ++i)
        y.push_back (line.getYAt (i));
    return y;
}

// Macro 1 at full turn modulates `destination` by `amount` of its range, the
// right channel the other way round while the connection is stereo.
void modulateBy (EffectsRig& rig, const std::string& destination, float amount, bool stereo = false)
{
    rig.editor->connectModulation ("macro_control_1", destination);
    drainMessages();
    const int slot = rig.plugin.getConnectionIndex ("macro_control_1", destination);
    ASSERT_GE (slot, 0);
    const std::string prefix = "modulation_" + std::to_string (slot + 1);
    rig.plugin.getControls().at (prefix + "_amount")->set (amount);
    rig.plugin.getControls().at (prefix + "_stereo")->set (stereo ? 1.0f : 0.0f);
    rig.plugin.getControls().at ("macro_control_1")->set (1.0f);
    juce::MidiBuffer midi;
    for (int i = 0; i < 64; ++i)
        rig.playBlock (midi);
}

// Half the range, as above.
void modulateInStereo (EffectsRig& rig, const std::string& destination, bool stereo)
{
    modulateBy (rig, destination, 0.5f, stereo);
}
} // namespace

TEST (LumaroEffectsDisplays, EachChannelsCurveShowsThatChannelsModulatedValues)
{
    for (bool stereo : { true, false })
    {
        {
            EffectsRig rig;
            auto* section = rig.showOnly<FlangerSection> (Chain::kFlanger);
            ASSERT_NE (section, nullptr);
            rig.page().getContainer()->getAllSliders().at ("flanger_feedback")->setValue (0.0, juce::sendNotificationSync);
            modulateInStereo (rig, "flanger_feedback", stereo);
            const auto lanes = rig.plugin.getEngine().getModulationReadout ("flanger_feedback", false)->value();
            ASSERT_EQ (lanes[0] != lanes[1], stereo) << lanes[0] << " " << lanes[1];
            FlangerResponse* response = section->getResponse();
            response->computeCurve (0, 300.0f);
            const auto left = curveHeights (*response);
            response->computeCurve (1, 300.0f);
            const auto right = curveHeights (*response);
            EXPECT_EQ (left != right, stereo) << "flanger, stereo " << stereo;
        }
        {
            EffectsRig rig;
            auto* section = rig.showOnly<PhaserSection> (Chain::kPhaser);
            ASSERT_NE (section, nullptr);
            // Both channels sweep together, so only the modulation parts them.
            rig.page().getContainer()->getAllSliders().at ("phaser_phase_offset")->setValue (0.0, juce::sendNotificationSync);
            rig.page().getContainer()->getAllSliders().at ("phaser_dry_wet")->setValue (0.5, juce::sendNotificationSync);
            modulateInStereo (rig, "phaser_dry_wet", stereo);
            const auto lanes = rig.plugin.getEngine().getModulationReadout ("phaser_dry_wet", false)->value();
            ASSERT_EQ (lanes[0] != lanes[1], stereo) << lanes[0] << " " << lanes[1];
            PhaserResponse* response = section->getResponse();
            response->computeCurve (0);
            const auto left = curveHeights (*response);
            response->computeCurve (1);
            const auto right = curveHeights (*response);
            EXPECT_EQ (left != right, stereo) << "phaser, stereo " << stereo;
        }
    }
}

// The delay's displays draw a modulated quantity as the engine has it, past
// its knob's range and with the delay switched off too; unmodulated, the
// knob's value.
TEST (LumaroEffectsDisplays, DelayDisplaysDrawTheEnginesModulatedValuesAsTheEngineHasThem)
{
    EffectsRig rig;
    auto* section = rig.showOnly<DelaySection> (Chain::kDelay);
    ASSERT_NE (section, nullptr);
    DelayViewer* taps = section->getTapViewer();
    DelayFilterViewer* band = section->getFilterViewer();
    ASSERT_NE (taps, nullptr);
    ASSERT_NE (band, nullptr);
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    sliders.at ("delay_sync")->setValue (0.0, juce::sendNotificationSync);
    SynthSlider* frequency = sliders.at ("delay_frequency");
    frequency->setValue (frequency->getMaximum(), juce::sendNotificationSync);
    SynthSlider* spread = sliders.at ("delay_filter_spread");
    spread->setValue (spread->getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (taps->rateValue (0), (float) frequency->getMaximum());

    modulateBy (rig, "delay_frequency", 0.5f);
    modulateBy (rig, "delay_filter_spread", 0.5f);
    const auto& engine = rig.plugin.getEngine();
    const float rate = engine.getModulationReadout ("delay_frequency", false)->value()[0];
    const float wide = engine.getModulationReadout ("delay_filter_spread", false)->value()[1];
    ASSERT_GT (rate, (float) frequency->getMaximum() + 1.0f);
    ASSERT_GT (wide, (float) spread->getMaximum() + 0.1f);
    EXPECT_FLOAT_EQ (taps->rateValue (0), rate);

    // The band of the right channel, drawn last, spreads by the engine's
    // spread: 96 semitones to each side per unit.
    const float cutoff = (float) sliders.at ("delay_filter_cutoff")->getValue();
    auto heights = [band] {
        std::vector<float> y;
        for (int i = 0; i < band->getNumPoints(); ++i)
            y.push_back (band->getYAt (i));
        return y;
    };
    rig.render();
    const auto drawn = heights();
    band->computeCurve (cutoff - 96.0f * wide, cutoff + 96.0f * wide);
    const auto expected = heights();
    ASSERT_EQ (drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_NEAR (drawn[i], expected[i], 1e-3f) << i;

    rig.order().getEffect (rig.positionOf (Chain::kDelay))->getPowerButton()->setToggleState (false, juce::sendNotificationSync);
    drainMessages();
    EXPECT_FLOAT_EQ (taps->rateValue (0), rate) << "switched off, the delay still shows what the engine holds";

    rig.frame().getModulationManager()->disconnectModulation ("macro_control_1", "delay_frequency");
    drainMessages();
    EXPECT_FLOAT_EQ (taps->rateValue (0), (float) frequency->getMaximum());
}

TEST (LumaroEffectsPage, TheEqualizersControlsFillTheLeftHalfAndItsDisplayTheRight)
{
    EffectsRig rig;
    auto* eq = rig.showOnly<EqualizerSection> (Chain::kEq);
    ASSERT_NE (eq, nullptr);
    rig.render();
    const int T = (int) eq->findValue (Skin::kTitleWidth), M = (int) eq->findValue (Skin::kWidgetMargin);
    const int middle = T + (eq->getWidth() - T) / 2;
    const auto display = eq->getResponse()->getBounds();
    EXPECT_EQ (eq->getSpectrum()->getBounds(), display);
    EXPECT_NEAR (display.getX(), middle, M);
    EXPECT_NEAR (display.getRight(), eq->getWidth() - M, 1);
    EXPECT_EQ (display.getY(), M);
    EXPECT_EQ (display.getBottom(), eq->getHeight() - M);

    // Gain, cutoff and resonance in a row along the bottom of the left half,
    // each band's knob where the low band's is; each mode button over one.
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    const char* const kinds[] = { "_gain", "_cutoff", "_resonance" };
    juce::Rectangle<int> previous;
    for (int k = 0; k < 3; ++k)
    {
        const auto knob = sliders.at (std::string ("eq_low") + kinds[k])->getBounds();
        EXPECT_EQ (sliders.at (std::string ("eq_band") + kinds[k])->getBounds(), knob);
        EXPECT_EQ (sliders.at (std::string ("eq_high") + kinds[k])->getBounds(), knob);
        EXPECT_LE (knob.getRight(), display.getX());
        EXPECT_EQ (knob.getBottom(), eq->getHeight() - M);
        if (k > 0)
        {
            EXPECT_EQ (knob.getY(), previous.getY());
            EXPECT_GT (knob.getX(), previous.getRight() - 1);
        }
        previous = knob;
        const auto mode = eq->getModeButton (k)->getBounds();
        EXPECT_EQ (mode.getX(), knob.getX()) << k;
        EXPECT_EQ (mode.getWidth(), knob.getWidth()) << k;
        EXPECT_EQ (mode.getY(), M);
        EXPECT_LT (mode.getBottom(), knob.getY());
    }
    // The band selector between the mode buttons and the knobs.
    const auto selector = eq->getBandSelector()->getBounds();
    EXPECT_EQ (selector.getY(), eq->getModeButton (0)->getBottom() + M);
    EXPECT_LE (selector.getBottom(), sliders.at ("eq_low_gain")->getY() + M);
    EXPECT_LE (selector.getRight(), display.getX());
    // The spectrum is drawn 2.5 pixels wide.
    EXPECT_FLOAT_EQ (eq->getSpectrum()->getLineWidth(), 2.5f);

    // The selector takes the wheel exactly when the knobs do.
    eq->setScrollWheelEnabled (true);
    EXPECT_TRUE (eq->getBandSelector()->isScrollWheelEnabled());
    eq->setScrollWheelEnabled (false);
    EXPECT_FALSE (eq->getBandSelector()->isScrollWheelEnabled());
}

TEST (LumaroEffectsPage, ThePhasersBlendBarLiesOverItsResponse)
{
    EffectsRig rig;
    auto* phaser = rig.showOnly<PhaserSection> (Chain::kPhaser);
    ASSERT_NE (phaser, nullptr);
    const int M = (int) phaser->findValue (Skin::kWidgetMargin);
    const auto blend = rig.page().getContainer()->getAllSliders().at ("phaser_blend")->getBounds();
    const auto display = phaser->getResponse()->getBounds();
    EXPECT_LT (blend.getY(), display.getY());
    EXPECT_LE (blend.getX(), display.getX());
    EXPECT_GE (blend.getRight(), display.getRight());
    // It hugs the top of the response by the bars' overlap, less a margin.
    EXPECT_EQ (blend.getBottom() - display.getY(), phaser->getSliderOverlap() - M);
    EXPECT_EQ (display.getBottom(), phaser->getHeight() - M);
}

// The reverb's "LOW" and "HIGH" tabs, and a click on a shelf's handle in
// its display, show that shelf's cutoff and gain knobs in one place and
// pick its band on the display; the shown shelf is no synth control.
TEST (LumaroEffectsPage, TheReverbsShelfTabsShowTheChosenShelfsKnobs)
{
    EffectsRig rig;
    auto* reverb = rig.showOnly<ReverbSection> (Chain::kReverb);
    ASSERT_NE (reverb, nullptr);
    rig.render();
    auto* tabs = brimvale::test::findChild<TabSelector> (*reverb);
    ASSERT_NE (tabs, nullptr);
    EXPECT_EQ (tabs->getName(), "selected_band");
    EXPECT_EQ (tabs->getNames(), (std::vector<std::string> { "LOW", "HIGH" }));
    EXPECT_DOUBLE_EQ (tabs->getValue(), 0.0);
    const auto& knobs = reverb->getAllSliders();
    SynthSlider* lowCutoff = knobs.at ("reverb_low_shelf_cutoff");
    SynthSlider* lowGain = knobs.at ("reverb_low_shelf_gain");
    SynthSlider* highCutoff = knobs.at ("reverb_high_shelf_cutoff");
    SynthSlider* highGain = knobs.at ("reverb_high_shelf_gain");
    EXPECT_EQ (highCutoff->getBounds(), lowCutoff->getBounds());
    EXPECT_EQ (highGain->getBounds(), lowGain->getBounds());
    EqualizerResponse* response = reverb->getResponse();
    std::map<std::string, float> before;
    for (const auto& [name, value] : rig.plugin.getControls())
        before[name] = value->getValue()[0];

    auto expectShelf = [&] (bool high) {
        EXPECT_DOUBLE_EQ (tabs->getValue(), high ? 1.0 : 0.0);
        EXPECT_EQ (lowCutoff->isVisible(), ! high);
        EXPECT_EQ (lowGain->isVisible(), ! high);
        EXPECT_EQ (highCutoff->isVisible(), high);
        EXPECT_EQ (highGain->isVisible(), high);
        EXPECT_EQ (response->getSelectedBand(), high ? 2 : 0);
    };
    expectShelf (false);
    for (const bool high : { true, false })
    {
        SCOPED_TRACE (high ? "the HIGH tab" : "the LOW tab");
        tabs->setValue (high ? 1.0 : 0.0, juce::sendNotificationSync);
        expectShelf (high);
    }
    for (const int band : { 2, 0 })
    {
        SCOPED_TRACE (band == 2 ? "the high shelf's handle" : "the low shelf's handle");
        const auto at = response->handlePosition (band);
        response->mouseDown (mouseEvent (*response, at, at));
        response->mouseUp (mouseEvent (*response, at, at));
        expectShelf (band == 2);
    }
    for (const auto& [name, value] : rig.plugin.getControls())
        EXPECT_EQ (value->getValue()[0], before[name]) << name;
}

TEST (LumaroEffectsPage, TheReverbsLabelsKeepTheirOwnHeight)
{
    EffectsRig rig;
    auto* reverb = rig.showOnly<ReverbSection> (Chain::kReverb);
    ASSERT_NE (reverb, nullptr);
    auto paint = [reverb] {
        juce::Image image (juce::Image::ARGB, reverb->getWidth(), reverb->getHeight(), true);
        juce::Graphics g (image);
        reverb->paintBackground (g);
        return image;
    };
    const juce::Image before = paint();
    reverb->setSkinValue (Skin::kLabelHeight, 3.0f * reverb->findValue (Skin::kLabelHeight) + 10.0f);
    const juce::Image after = paint();
    int differing = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

namespace
{
// "Widget Primary 1" red, "Widget Primary 2" green, the disabled line blue
// and every fill transparent: each channel's curve shows in its own colour.
std::map<int, juce::Colour> curveColours()
{
    return { { Skin::kWidgetPrimary1, juce::Colours::red },    { Skin::kWidgetPrimary2, juce::Colours::lime },
             { Skin::kWidgetPrimaryDisabled, juce::Colours::blue }, { Skin::kWidgetSecondary1, {} },
             { Skin::kWidgetSecondary2, {} }, { Skin::kWidgetSecondaryDisabled, {} }, { Skin::kBody, {} },
             { Skin::kLightenScreen, {} } };
}

// The first voice filter's display inside a section of the skin, under a
// synth, with its knobs.
struct VoiceFilterBench : brimvale::test::LumaroSectionHost
{
    // `missing`: a name the engine's output maps are given without.
    explicit VoiceFilterBench (const std::string& missing = {})
        : LumaroSectionHost (400, 200, "filter"),
          response (1, without (plugin.getEngine().getMonoModulationOutputs(), missing),
                    without (plugin.getEngine().getPolyModulationOutputs(), missing))
    {
        static const char* names[] = { "cutoff", "resonance", "formant_x", "formant_y", "mix", "blend",
                                       "blend_transpose", "formant_transpose", "formant_resonance", "formant_spread" };
        for (int id = 0; id < FilterResponse::kNumSliders; ++id)
        {
            sliders.push_back (std::make_unique<SynthSlider> (std::string ("filter_1_") + names[id]));
            section.addChildComponent (*sliders.back());
            response.setSlider (id, sliders.back().get());
        }
        slider (FilterResponse::kCutoff).setValue (60.0);
        slider (FilterResponse::kResonance).setValue (0.3);
        slider (FilterResponse::kMix).setValue (1.0);
        slider (FilterResponse::kBlend).setValue (0.0);
        // Lit, as the owning panel sets it while its filter is on.
        response.setActive (true);
        brimvale::test::setColours (response, curveColours());
        place (response);
    }
    static FilterResponse::OutputMap without (FilterResponse::OutputMap map, const std::string& name)
    {
        map.erase (name);
        return map;
    }
    SynthSlider& slider (int id) { return *sliders[(size_t) id]; }
    // The engine's readout of the voices playing, set by the test.
    void setVoicesPlaying (float count)
    {
        auto* voices = plugin.getEngine().getStatusOutput ("num_voices");
        ASSERT_NE (voices, nullptr);
        const_cast<rozoz::StatusProbe*> (voices)->store (rozoz::poly_float (count));
    }
    rozoz::StatusProbe& readout (const std::string& name, bool poly)
    {
        auto* probe = plugin.getEngine().getModulationReadout (name, poly);
        EXPECT_NE (probe, nullptr) << name;
        return *const_cast<rozoz::StatusProbe*> (probe);
    }
    juce::Image draw (bool animate = true) { return brimvale::test::renderWidget (response, getWidth(), getHeight(), animate); }
    // The lane-0 points a display shows for the knob values alone.
    std::vector<float> curveAt (float cutoff)
    {
        FilterRig reference;
        reference.response.setSize (response.getWidth(), response.getHeight());
        reference.slider (FilterResponse::kCutoff).setValue (cutoff);
        reference.slider (FilterResponse::kResonance).setValue (slider (FilterResponse::kResonance).getValue());
        reference.response.setModel (response.getModel());
        reference.response.computeCurve (0);
        std::vector<float> ys;
        for (int i = 0; i < FilterResponse::kResolution; ++i)
            ys.push_back (reference.response.getYAt (i));
        return ys;
    }
    std::vector<float> shownCurve() const
    {
        std::vector<float> ys;
        for (int i = 0; i < FilterResponse::kResolution; ++i)
            ys.push_back (response.getYAt (i));
        return ys;
    }

    FilterResponse response;
    std::vector<std::unique_ptr<SynthSlider>> sliders;
};

int curvePixelsOf (const juce::Image& image, juce::Colour colour)
{
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const juce::Colour c = image.getPixelAt (x, y);
            n += c.getAlpha() > 200 && std::abs (c.getRed() - colour.getRed()) < 40
                         && std::abs (c.getGreen() - colour.getGreen()) < 40 && std::abs (c.getBlue() - colour.getBlue()) < 40
                     ? 1
                     : 0;
        }
    return n;
}
} // namespace

TEST (LumaroEffectsDisplays, FilterResponseDrawsTheRightChannelAndAddsThePlayingVoices)
{
    VoiceFilterBench bench;
    FilterResponse& response = bench.response;
    response.setModel (FilterResponse::kAnalog);

    // Unmodulated, both channels are the knob's: one red curve over the
    // green one, evaluated once per channel and then not again while
    // nothing changes.
    const juce::Image same = bench.draw();
    EXPECT_GT (curvePixelsOf (same, juce::Colours::red), 200);
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (60.0f));
    const int computed = response.getCurvesComputed();
    EXPECT_EQ (computed, 2);
    bench.draw();
    bench.draw();
    EXPECT_EQ (response.getCurvesComputed(), computed);
    bench.slider (FilterResponse::kCutoff).setValue (64.0);
    bench.draw();
    EXPECT_EQ (response.getCurvesComputed(), computed + 2);
    bench.draw();
    EXPECT_EQ (response.getCurvesComputed(), computed + 2);

    // Modulated: the engine holds the left channel at 50 and the right at
    // 80 ("Widget Primary 2", green, for the right).
    ASSERT_TRUE (bench.plugin.connectModulation ("macro_control_1", "filter_1_cutoff"));
    rozoz::StatusProbe& mono = bench.readout ("filter_1_cutoff", false);
    rozoz::StatusProbe& poly = bench.readout ("filter_1_cutoff", true);
    mono.store (rozoz::poly_float (50.0f, 80.0f, 50.0f, 80.0f));
    poly.store (rozoz::poly_float (rozoz::SynthVoiceHandler::kNoVoiceMarker));
    const juce::Image apart = bench.draw();
    EXPECT_GT (curvePixelsOf (apart, juce::Colours::lime), 200);
    EXPECT_GT (curvePixelsOf (apart, juce::Colours::red), 200);
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (50.0f));
    // While the channels differ every frame evaluates both.
    const int before = response.getCurvesComputed();
    bench.draw();
    EXPECT_EQ (response.getCurvesComputed(), before + 2);

    // A voice's own modulation counts only while voices play; then it adds
    // to the voice-wide value.
    poly.store (rozoz::poly_float (12.0f));
    bench.setVoicesPlaying (0.0f);
    bench.draw();
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (50.0f));
    bench.setVoicesPlaying (1.0f);
    bench.draw();
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (62.0f));
    // The gate is the display's own on state, not the knob's.
    bench.slider (FilterResponse::kCutoff).setActive (false);
    bench.draw();
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (62.0f));
    // Without animation, or switched off, the knob's value alone, in the
    // disabled colour when off and with no right channel.
    bench.draw (false);
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (64.0f));
    response.setActive (false);
    const juce::Image off = bench.draw();
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (64.0f));
    EXPECT_GT (curvePixelsOf (off, juce::Colours::blue), 200);
    EXPECT_EQ (curvePixelsOf (off, juce::Colours::lime), 0);

    // Once no connection modulates the control its output no longer runs:
    // the knob's value again, whatever the engine last published.
    response.setActive (true);
    bench.plugin.disconnectModulation ("macro_control_1", "filter_1_cutoff");
    bench.draw();
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (64.0f));
}

// Each display takes its ten outputs by name: a voice filter's from both
// of the engine's maps, the effects filter's from the voice-wide one only.
TEST (LumaroEffectsDisplays, FilterResponsesTakeTheTenOutputsOfTheirFilterByName)
{
    SynthPlugin plugin;
    const auto mono = plugin.getEngine().getMonoModulationOutputs();
    const auto poly = plugin.getEngine().getPolyModulationOutputs();
    const char* const names[FilterResponse::kNumSliders] = {
        "cutoff", "resonance", "formant_x", "formant_y", "mix", "blend", "blend_transpose",
        "formant_transpose", "formant_resonance", "formant_spread",
    };
    FilterResponse voice2 (2, mono, poly);
    FilterResponse effects (juce::String ("fx"), mono);
    for (int id = 0; id < FilterResponse::kNumSliders; ++id)
    {
        const std::string voiceName = std::string ("filter_2_") + names[id], fxName = std::string ("filter_fx_") + names[id];
        ASSERT_TRUE (mono.count (voiceName) && poly.count (voiceName) && mono.count (fxName)) << names[id];
        EXPECT_EQ (voice2.getControlName (id), voiceName);
        EXPECT_EQ (voice2.getOutputs (id).first, mono.at (voiceName)) << voiceName;
        EXPECT_EQ (voice2.getOutputs (id).second, poly.at (voiceName)) << voiceName;
        EXPECT_NE (voice2.getOutputs (id).first, voice2.getOutputs (id).second) << voiceName;
        EXPECT_EQ (effects.getControlName (id), fxName);
        EXPECT_EQ (effects.getOutputs (id).first, mono.at (fxName)) << fxName;
        EXPECT_EQ (effects.getOutputs (id).second, nullptr) << fxName;
    }
}

// The effects filter's display follows the engine's voice-wide cutoff
// output of "filter_fx_cutoff" while a connection modulates it.
TEST (LumaroEffectsDisplays, TheEffectsFiltersDisplayShowsTheCutoffWhereTheEngineHoldsIt)
{
    EffectsRig rig;
    auto* filter = rig.showOnly<FilterSection> (Chain::kFilterFx);
    ASSERT_NE (filter, nullptr);
    FilterResponse& response = *filter->getResponse();
    ASSERT_TRUE (response.isActive());
    ASSERT_GT (response.getWidth(), 16);
    auto shownAfterAFrame = [&] {
        rig.render();
        std::vector<float> ys;
        for (int i = 0; i < FilterResponse::kResolution; ++i)
            ys.push_back (response.getYAt (i));
        return ys;
    };
    SynthSlider& cutoff = *filter->getSlider ("_cutoff");
    cutoff.setValue (60.0);
    const auto atKnob = shownAfterAFrame();
    ASSERT_TRUE (rig.plugin.connectModulation ("macro_control_1", "filter_fx_cutoff"));
    auto* readout = rig.plugin.getEngine().getModulationReadout ("filter_fx_cutoff", false);
    ASSERT_NE (readout, nullptr);
    const_cast<rozoz::StatusProbe*> (readout)->store (rozoz::poly_float (40.0f));
    const auto modulated = shownAfterAFrame();
    EXPECT_NE (modulated, atKnob);
    rig.plugin.disconnectModulation ("macro_control_1", "filter_fx_cutoff");
    cutoff.setValue (40.0);
    EXPECT_EQ (shownAfterAFrame(), modulated) << "the engine's 40 draws as the knob at 40 does";
}

// A map without one of the names still gives a display: that knob shows
// its own value, modulated or not, and the others follow the engine.
TEST (LumaroEffectsDisplays, AFilterResponseWhoseMapsLackANameShowsThatKnobsValue)
{
    VoiceFilterBench bench ("filter_1_cutoff");
    FilterResponse& response = bench.response;
    response.setModel (FilterResponse::kAnalog);
    EXPECT_EQ (response.getOutputs (FilterResponse::kCutoff).first, nullptr);
    EXPECT_EQ (response.getOutputs (FilterResponse::kCutoff).second, nullptr);
    EXPECT_NE (response.getOutputs (FilterResponse::kResonance).first, nullptr);

    ASSERT_TRUE (bench.plugin.connectModulation ("macro_control_1", "filter_1_cutoff"));
    bench.readout ("filter_1_cutoff", false).store (rozoz::poly_float (50.0f));
    const juce::Image shown = bench.draw();
    EXPECT_EQ (bench.shownCurve(), bench.curveAt (60.0f)) << "the knob's cutoff, not the engine's";
    EXPECT_GT (curvePixelsOf (shown, juce::Colours::red), 200) << "drawn, and lit";

    // The resonance, whose output is there, follows the engine.
    ASSERT_TRUE (bench.plugin.connectModulation ("macro_control_1", "filter_1_resonance"));
    bench.readout ("filter_1_resonance", false).store (rozoz::poly_float (0.9f));
    bench.slider (FilterResponse::kResonance).setValue (0.9);
    const std::vector<float> atKnob = bench.curveAt (60.0f);
    bench.slider (FilterResponse::kResonance).setValue (0.3);
    bench.draw();
    EXPECT_EQ (bench.shownCurve(), atKnob);
}

namespace
{
// The question box on the desktop, if one is open.
juce::AlertWindow* openAlert()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            return box;
    return nullptr;
}
std::vector<juce::String> buttonsOf (juce::Component& box)
{
    std::vector<juce::String> texts;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.push_back (button->getButtonText());
    return texts;
}
void closeAlerts()
{
    drainMessages();
    while (juce::AlertWindow* box = openAlert())
    {
        box->exitModalState (0);
        drainMessages();
        if (openAlert() == box)
            delete box;
    }
}
} // namespace

TEST (LumaroPresetSelector, ClearLibraryAsksFirstAndAFailedOpenShowsTheTextAgain)
{
    EffectsRig rig;
    auto& library = rig.plugin.getLibrary();
    library.clear();
    LumaroLibrary::Entry entry;
    entry.name = "Pad";
    entry.data = rig.plugin.saveToJson();
    library.appendEntry (LumaroLibrary::kPresets, entry);
    juce::Component::SafePointer<SynthPresetSelector> selector (rig.frame().getHeader()->getPresetSelector());

    const PresetQuestion question = clearLibraryQuestion();
    EXPECT_EQ (question.message,
               "Remove all presets, wavetables, LFOs and samples from Lumaro's library? The sound playing now stays.");
    // The box asks with "OK" and "Cancel"; Cancel leaves the library, OK empties it.
    for (const char* answer : { "Cancel", "OK" })
    {
        handlePresetMenuChoice (selector, kClearLibrary);
        drainMessages();
        juce::AlertWindow* box = openAlert();
        ASSERT_NE (box, nullptr) << answer;
        EXPECT_EQ (box->getName(), "Clear Library");
        EXPECT_EQ (buttonsOf (*box), (std::vector<juce::String> { "OK", "Cancel" }));
        box->triggerButtonClick (answer);
        drainMessages();
        EXPECT_EQ (library.entries (LumaroLibrary::kPresets).size(), answer == std::string ("OK") ? 0u : 1u) << answer;
    }
    closeAlerts();

    // "Open Preset..." on a file that is no preset: the bar shows the
    // loaded preset's text again instead of what it showed before.
    std::optional<FileChoiceRequest> request;
    setFileChoiceHook ([&] (FileChoiceRequest r) { request = std::move (r); });
    handlePresetMenuChoice (selector, kOpenPreset);
    setFileChoiceHook (nullptr);
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->title, "Open Preset");
    EXPECT_EQ (request->pattern, "*.rozoz");
    const juce::TemporaryFile broken ("rozoz");
    ASSERT_TRUE (broken.getFile().replaceWithText ("{ not a preset"));
    const juce::String shown = selector->getPresetSelector()->getText();
    selector->getPresetSelector()->setText ("Something else");
    request->callback (broken.getFile());
    EXPECT_EQ (selector->getPresetSelector()->getText(), shown);
    EXPECT_TRUE (library.entries (LumaroLibrary::kPresets).empty());
    closeAlerts();
}

TEST (LumaroEffectsDisplays, EqualizerDrawsTheRightChannelWhileItAnimatesAndKeepsHandlesOnTheKnobs)
{
    // The equalizer's bands under a synth, "Widget Primary 1" red and
    // "Widget Primary 2" green, fills transparent.
    brimvale::test::LumaroSectionHost host (400, 200, "equalizer");
    SynthSection& section = host.section;
    std::vector<std::unique_ptr<SynthSlider>> knobs;
    auto knob = [&] (const std::string& name) {
        knobs.push_back (std::make_unique<SynthSlider> (name));
        section.addChildComponent (*knobs.back());
        return knobs.back().get();
    };
    EqualizerResponse eq;
    brimvale::test::setColours (eq, curveColours());
    SynthSlider* lowGain = knob ("eq_low_gain");
    eq.setLowBandSliders (knob ("eq_low_cutoff"), knob ("eq_low_resonance"), lowGain);
    eq.setMidBandSliders (knob ("eq_band_cutoff"), knob ("eq_band_resonance"), knob ("eq_band_gain"));
    eq.setHighBandSliders (knob ("eq_high_cutoff"), knob ("eq_high_resonance"), knob ("eq_high_gain"));
    eq.setActive (true);
    host.place (eq);
    lowGain->setValue (0.0);
    auto draw = [&] (bool animate) { return brimvale::test::renderWidget (eq, 400, 200, animate); };

    // The engine holds the low shelf at +10 dB on the right channel only.
    ASSERT_TRUE (host.plugin.connectModulation ("macro_control_1", "eq_low_gain"));
    auto* readout = const_cast<rozoz::StatusProbe*> (host.plugin.getEngine().getModulationReadout ("eq_low_gain", false));
    ASSERT_NE (readout, nullptr);
    readout->store (rozoz::poly_float (0.0f, 10.0f, 0.0f, 10.0f));
    const juce::Image animated = draw (true);
    EXPECT_GT (curvePixelsOf (animated, juce::Colours::lime), 100);
    // The last curve drawn is the left channel's: flat.
    EXPECT_NEAR (eq.levelAt (0), 0.0f, 0.3f);
    // The low handle stays on the knob (0 dB), not on the engine's +10 dB.
    const float span = eq.getMaximumDb() - eq.getMinimumDb();
    EXPECT_NEAR (eq.handlePosition (0).y, eq.getMaximumDb() * 200.0f / span, 1.0e-3f);
    // Without animation, or inactive, one curve and no right channel.
    const juce::Image still = draw (false);
    EXPECT_EQ (curvePixelsOf (still, juce::Colours::lime), 0);
    eq.setActive (false);
    const juce::Image off = draw (true);
    EXPECT_EQ (curvePixelsOf (off, juce::Colours::lime), 0);
    EXPECT_GT (curvePixelsOf (off, juce::Colours::blue), 100);

    // A press away from every handle picks no band: the handles then stay
    // where they were drawn, the last picked one still filled, however the
    // bands move; picking a band again moves them all to their knobs.
    const auto highAt = eq.handlePosition (2);
    eq.mouseDown (mouseEvent (eq, highAt, highAt));
    eq.mouseUp (mouseEvent (eq, highAt, highAt));
    draw (true);
    ASSERT_EQ (eq.drawnSelectedBand(), 2);
    const auto lowWas = eq.drawnHandle (0);
    const juce::Point<float> away (-500.0f, -500.0f);
    eq.mouseDown (mouseEvent (eq, away, away));
    eq.mouseUp (mouseEvent (eq, away, away));
    lowGain->setValue (lowGain->getMaximum());
    draw (true);
    EXPECT_EQ (eq.drawnSelectedBand(), 2);
    EXPECT_EQ (eq.drawnHandle (0), lowWas);
    EXPECT_NE (eq.handlePosition (0), lowWas);
    const auto lowNow = eq.handlePosition (0);
    eq.mouseDown (mouseEvent (eq, lowNow, lowNow));
    eq.mouseUp (mouseEvent (eq, lowNow, lowNow));
    draw (true);
    EXPECT_EQ (eq.drawnSelectedBand(), 0);
    EXPECT_EQ (eq.drawnHandle (0), lowNow);
    section.removeChildComponent (&eq);
}

TEST (LumaroEffectsDisplays, CompressorThresholdsShowTheirValueWhileHeldAndRatioLinesFade)
{
    // How a threshold reads in its popup.
    const std::pair<float, const char*> texts[] = { { -12.5f, "-12.5" }, { -1.0f, "-1.00" }, { -100.5f, "-100" },
                                                    { -79.0f, "-79.0" }, { -5.25f, "-5.25" } };
    for (const auto& [value, text] : texts)
        EXPECT_EQ (CompressorEditor::formatThreshold (value), juce::String (text)) << value;

    EffectsRig rig;
    rig.setAllEnabled (true);
    rig.frame().setValue ("compressor_enabled_bands", 0.0f, juce::dontSendNotification);
    auto* editor = dynamic_cast<CompressorSection*> (rig.page().getEffectSection (Chain::kCompressor))->getEditor();
    rig.render();
    using E = CompressorEditor;
    editor->setThreshold (E::kBand, E::kUpperThreshold, -20.0f, true);
    const int x = editor->getWidth() / 2;
    const juce::Point<float> at ((float) x, editor->yForDb (-20.0f));
    PopupDisplay* popup = rig.frame().getPopupDisplay (true);
    popup->setVisible (false);
    // Pressing a threshold shows its value before it moves; releasing hides it.
    editor->mouseMove (mouseEvent (*editor, at, at, {}));
    editor->mouseDown (mouseEvent (*editor, at, at));
    EXPECT_TRUE (popup->isVisible());
    EXPECT_EQ (popup->getText(), "-20.0 dB");
    editor->mouseUp (mouseEvent (*editor, at, at));
    EXPECT_FALSE (popup->isVisible());

    // The fourteen lines over a ratio fade from the threshold outward, and
    // more strongly while the area is hovered: drawn in "Lighten Screen"
    // (opaque white here, its alpha scaled by 2.5 or 5 x (14 - i) / 14).
    editor->setColour (Skin::kLightenScreen, juce::Colour (0x40ffffff));
    editor->setRatio (E::kBand, E::kUpperRatio, 0.0f);
    // The brightness the frame shows at a level in the middle column.
    auto redAtLevel = [&] (float db) {
        const juce::Image image = rig.render();
        const auto p = rig.editor->getLocalPoint (editor, juce::Point<int> (x, (int) editor->yForDb (db)));
        return (int) image.getPixelAt (p.x, p.y).getRed();
    };
    editor->mouseExit (mouseEvent (*editor, at, at, {}));
    const int between = redAtLevel (-15.0f), calm = redAtLevel (-10.0f);
    const juce::Point<float> over ((float) x, editor->yForDb (-5.0f));
    editor->mouseMove (mouseEvent (*editor, over, over, {}));
    ASSERT_EQ (editor->getHoveredItem(), E::itemFor (E::kBand, E::kUpperRatio));
    const int hot = redAtLevel (-10.0f);
    EXPECT_GT (calm, between + 60);
    EXPECT_GT (hot, calm + 30);
}

namespace
{
// A level in display units, unclamped: -30 dB at -1, +20 dB at +1.
float displayOf (std::complex<float> h) { return (20.0f * std::log10 (std::abs (h)) + 30.0f) * 2.0f / 50.0f - 1.0f; }
float noteAtPoint (int i, int points) { return 8.0f + 129.0f * (float) i / (float) (points - 1); }
std::complex<float> jw (float note, float cutoff)
{
    return { 0.0f, std::pow (2.0f, std::min ((note - cutoff) / 12.0f, 8.0f)) };
}

} // namespace

// The phaser display draws, for each channel, the all-pass sum of the
// engine's phaser at the cutoff the engine runs: with A = (jf - 1)/(jf + 1),
// S = w4 A^4 + w8 A^8 + w12 A^12 (w4 = clamp (1 - blend, 0, 1), w12 =
// clamp (blend - 1, 0, 1), w8 the rest), L = S / (1 + 0.05jf), H = 20jf /
// (1 + 20jf), R = clamp (feedback, 0, 1) and mix m, the level of
// (1 - m) + m (1/2 + (S/2) / (1 - R H L)). Feedback, blend and mix are the
// knobs' until a connection modulates them, then the engine's per channel.
TEST (LumaroEffectsDisplays, PhaserCurveIsThePhasersAllPassSumAtTheRunningCutoff)
{
    EffectsRig rig;
    auto* section = rig.showOnly<PhaserSection> (Chain::kPhaser);
    ASSERT_NE (section, nullptr);
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    sliders.at ("phaser_center")->setValue (50.0, juce::sendNotificationSync);
    sliders.at ("phaser_mod_depth")->setValue (30.0, juce::sendNotificationSync);
    sliders.at ("phaser_phase_offset")->setValue (0.0, juce::sendNotificationSync);
    sliders.at ("phaser_dry_wet")->setValue (0.8, juce::sendNotificationSync);
    PhaserResponse* response = section->getResponse();
    const auto* cutoffProbe = response->findStatusOutput ("phaser_cutoff");
    ASSERT_NE (cutoffProbe, nullptr);

    auto expectCurve = [&] (int lane, float feedback, float blend, float mix, const char* what) {
        SCOPED_TRACE (what);
        response->computeCurve (lane);
        const float c = cutoffProbe->value()[lane];
        const float r = std::clamp (feedback, 0.0f, 1.0f);
        const float w4 = std::clamp (1.0f - blend, 0.0f, 1.0f), w12 = std::clamp (blend - 1.0f, 0.0f, 1.0f);
        const float w8 = 1.0f - w4 - w12;
        const float h = (float) response->getHeight();
        ASSERT_EQ (response->getNumPoints(), 256);
        for (int i = 0; i < 256; ++i)
        {
            const std::complex<float> s = jw (noteAtPoint (i, 256), c);
            const std::complex<float> a = (s - 1.0f) / (s + 1.0f), a4 = a * a * a * a, a8 = a4 * a4;
            const std::complex<float> sum = w4 * a4 + w8 * a8 + w12 * a8 * a4;
            const std::complex<float> low = sum / (1.0f + s / 20.0f), high = 20.0f * s / (1.0f + 20.0f * s);
            const std::complex<float> out = (1.0f - mix) + mix * (0.5f + 0.5f * sum / (1.0f - r * high * low));
            ASSERT_NEAR (response->getYAt (i), (1.0f - displayOf (out)) * h / 2.0f, 2.0e-3f * h)
                << "lane " << lane << " point " << i;
            ASSERT_NEAR (response->getXAt (i), (float) i * (float) response->getWidth() / 255.0f, 1.0e-3f);
        }
    };

    struct Case
    {
        double feedback, blend;
    };
    const Case knobs[] = { { 0.0, 0.0 }, { 0.6, 0.5 }, { 0.9, 1.0 }, { 0.3, 1.7 }, { 1.0, 2.0 } };
    juce::MidiBuffer midi;
    for (const auto& k : knobs)
    {
        sliders.at ("phaser_feedback")->setValue (k.feedback, juce::sendNotificationSync);
        sliders.at ("phaser_blend")->setValue (k.blend, juce::sendNotificationSync);
        for (int i = 0; i < 20; ++i)
            rig.playBlock (midi);
        expectCurve (0, (float) k.feedback, (float) k.blend, 0.8f, "knobs");
    }
    ASSERT_GT (std::abs (cutoffProbe->value()[0] - 50.0f), 1.0f) << "the sweep moved the cutoff away from the knob";

    // Feedback and blend modulated apart per channel: each channel's curve
    // takes the engine's values, the knobs stand still.
    sliders.at ("phaser_feedback")->setValue (0.2, juce::sendNotificationSync);
    sliders.at ("phaser_blend")->setValue (0.6, juce::sendNotificationSync);
    modulateInStereo (rig, "phaser_feedback", true);
    modulateInStereo (rig, "phaser_blend", true);
    const auto* feedbackReadout = rig.plugin.getEngine().getModulationReadout ("phaser_feedback", false);
    const auto* blendReadout = rig.plugin.getEngine().getModulationReadout ("phaser_blend", false);
    ASSERT_TRUE (feedbackReadout != nullptr && blendReadout != nullptr);
    const auto feedbackLanes = feedbackReadout->value(), blendLanes = blendReadout->value();
    ASSERT_NE (feedbackLanes[0], feedbackLanes[1]);
    ASSERT_GT (std::abs (blendLanes[0] - 0.6f), 0.1f);
    for (int lane : { 0, 1 })
        expectCurve (lane, feedbackLanes[lane], blendLanes[lane], 0.8f, "modulated");
    EXPECT_DOUBLE_EQ (sliders.at ("phaser_feedback")->getValue(), 0.2);
}

// The distortion's filter display draws the digital filter in its plain
// style as its own set-up gives it: resonance term R = 1 / (0.5 + 15.5 t)
// and drive 1 / (2 t + 1), t the cube of the resonance; at blend 0 the
// low-pass D / (1 - f^2 + jRf); the cutoff is held just above the cutoff
// knob's lowest value (8.001) when a modulation takes it below. The curve
// takes the modulated values of cutoff and resonance.
TEST (LumaroEffectsDisplays, DistortionFilterCurveIsTheDigitalFiltersSetUp)
{
    EffectsRig rig;
    auto* section = rig.showOnly<DistortionSection> (Chain::kDistortion);
    ASSERT_NE (section, nullptr);
    SynthSlider* cutoff = section->getKnob ("distortion_filter_cutoff");
    SynthSlider* resonance = section->getKnob ("distortion_filter_resonance");
    section->getKnob ("distortion_filter_order")->setValue (1.0, juce::sendNotificationSync);
    section->getKnob ("distortion_filter_blend")->setValue (0.0, juce::sendNotificationSync);
    drainMessages();
    DistortionFilterResponse* response = section->getFilterResponse();
    const float h = (float) response->getHeight();
    auto expectLowPass = [&] (int lane, float c, float r, float d, const std::string& what) {
        SCOPED_TRACE (what);
        response->updateState();
        response->computeResponse (lane);
        ASSERT_EQ (response->getNumPoints(), 256);
        for (int i = 0; i < 256; ++i)
        {
            const std::complex<float> s = jw (noteAtPoint (i, 256), c);
            const std::complex<float> out = d / (s * s + r * s + 1.0f);
            ASSERT_NEAR (response->getYAt (i), (1.0f - displayOf (out)) * h / 2.0f, 2.0e-3f * h) << i;
        }
    };
    struct Case
    {
        double cutoff, resonance;
        float r, d;
    };
    const Case cases[] = {
        { 60.0, 0.0, 2.0f, 1.0f },                // the lowest resonance: q 0.5, clamped to 2
        { 60.0, 1.0, 1.0f / 16.0f, 1.0f / 3.0f }, // the highest: q 16, drive a third
        { 90.0, 0.5, 1.0f / (0.5f + 15.5f * 0.125f), 1.0f / 1.25f },
    };
    for (const auto& k : cases)
    {
        cutoff->setValue (k.cutoff, juce::sendNotificationSync);
        resonance->setValue (k.resonance, juce::sendNotificationSync);
        expectLowPass (0, (float) k.cutoff, k.r, k.d, "knobs at " + std::to_string (k.resonance));
    }

    // A modulation that takes the cutoff far under the knob's range.
    cutoff->setValue (12.0, juce::sendNotificationSync);
    resonance->setValue (1.0, juce::sendNotificationSync);
    modulateBy (rig, "distortion_filter_cutoff", -0.5f);
    const auto* readout = rig.plugin.getEngine().getModulationReadout ("distortion_filter_cutoff", false);
    ASSERT_NE (readout, nullptr);
    ASSERT_LT (readout->value()[0], 0.0f);
    expectLowPass (0, (float) cutoff->getMinimum() + 0.001f, 1.0f / 16.0f, 1.0f / 3.0f, "cutoff modulated under 8");
    EXPECT_DOUBLE_EQ (cutoff->getValue(), 12.0);
    // The resonance modulated down from its top.
    modulateBy (rig, "distortion_filter_resonance", -0.5f);
    const auto* resonanceReadout = rig.plugin.getEngine().getModulationReadout ("distortion_filter_resonance", false);
    ASSERT_NE (resonanceReadout, nullptr);
    const float t = std::pow (std::clamp (resonanceReadout->value()[0], 0.0f, 1.0f), 3.0f);
    ASSERT_LT (t, 0.9f);
    expectLowPass (0, (float) cutoff->getMinimum() + 0.001f, std::min (2.0f, 1.0f / (0.5f + 15.5f * t)),
                   1.0f / (2.0f * t + 1.0f), "resonance modulated");
}

// The phaser's and the distortion's displays move their knobs by a drag
// (across the width for the whole range of the first, up the height, or the
// width for the drive, for the second) and show no value popups; the
// wheel over the distortion's filter moves nothing.
// A drag across moves the first knob by its range times the share of the
// display's width dragged, rightwards up; a drag up moves the second by its
// range times the share of the height, upwards up.
TEST (LumaroEffectsDisplays, DistortionPhaserAndFlangerDisplaysMoveTheirKnobsByDragAlone)
{
    EffectsRig rig;
    rig.setAllEnabled (true);
    drainMessages();
    auto* distortion = dynamic_cast<DistortionSection*> (rig.page().getEffectSection (Chain::kDistortion));
    auto* phaser = dynamic_cast<PhaserSection*> (rig.page().getEffectSection (Chain::kPhaser));
    auto* flanger = dynamic_cast<FlangerSection*> (rig.page().getEffectSection (Chain::kFlanger));
    ASSERT_TRUE (distortion != nullptr && phaser != nullptr && flanger != nullptr);
    const auto& sliders = rig.page().getContainer()->getAllSliders();
    struct Case
    {
        juce::Component* display;
        SynthSlider *across, *up; // moved by the horizontal and the vertical part
        double acrossStart, upStart;
        bool upByWidth;
    };
    const Case cases[] = {
        { distortion->getFilterResponse(), sliders.at ("distortion_filter_cutoff"),
          sliders.at ("distortion_filter_resonance"), 60.0, 0.5, false },
        { phaser->getResponse(), sliders.at ("phaser_center"), sliders.at ("phaser_feedback"), 60.0, 0.5, false },
        { flanger->getResponse(), sliders.at ("flanger_center"), sliders.at ("flanger_feedback"), 60.0, -0.2, false },
        { distortion->getTransferViewer(), nullptr, sliders.at ("distortion_drive"), 0.0, 0.0, true },
    };
    PopupDisplay* first = rig.frame().getPopupDisplay (true);
    PopupDisplay* second = rig.frame().getPopupDisplay (false);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.display->getName());
        if (c.across != nullptr)
            c.across->setValue (c.acrossStart, juce::sendNotificationSync);
        c.up->setValue (c.upStart, juce::sendNotificationSync);
        const float w = (float) c.display->getWidth(), h = (float) c.display->getHeight();
        ASSERT_GT (w, 20.0f);
        ASSERT_GT (h, 20.0f);
        const int dx = (int) (w / 10.0f), dy = (int) (h / 5.0f);
        const juce::Point<float> from (5.0f, h - 5.0f), to (5.0f + (float) dx, h - 5.0f - (float) dy);
        c.display->mouseDown (mouseEvent (*c.display, from, from));
        c.display->mouseDrag (mouseEvent (*c.display, to, from,
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                          juce::MouseInputSource::defaultPressure, true));
        EXPECT_FALSE (first->isVisible());
        EXPECT_FALSE (second->isVisible());
        c.display->mouseUp (mouseEvent (*c.display, to, from));
        drainMessages();
        if (c.across != nullptr)
            EXPECT_NEAR (c.across->getValue(),
                         c.acrossStart + dx * (c.across->getMaximum() - c.across->getMinimum()) / w, 1.0e-4);
        const double upRange = c.up->getMaximum() - c.up->getMinimum();
        EXPECT_NEAR (c.up->getValue(), c.upStart + dy * upRange / (c.upByWidth ? w : h), 1.0e-4);
        EXPECT_FALSE (first->isVisible());
        EXPECT_FALSE (second->isVisible());
    }

    // The wheel over the distortion's filter, both ways.
    DistortionFilterResponse* filter = distortion->getFilterResponse();
    SynthSlider* cutoff = sliders.at ("distortion_filter_cutoff");
    SynthSlider* resonance = sliders.at ("distortion_filter_resonance");
    const double cutoffBefore = cutoff->getValue(), resonanceBefore = resonance->getValue();
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = 0.5f;
    wheel.deltaY = 0.5f;
    const juce::Point<float> at (20.0f, 20.0f);
    filter->mouseWheelMove (mouseEvent (*filter, at, at), wheel);
    drainMessages();
    EXPECT_EQ (cutoff->getValue(), cutoffBefore);
    EXPECT_EQ (resonance->getValue(), resonanceBefore);
    EXPECT_FALSE (first->isVisible());
    EXPECT_FALSE (second->isVisible());
}

// A modulated drive moves the transfer curve while the modulation runs; the
// curve goes back to the knob's drive once the connection is gone.
TEST (LumaroEffectsDisplays, DistortionCurveFollowsAModulatedDriveAndFallsBackToTheKnob)
{
    EffectsRig rig;
    auto* section = rig.showOnly<DistortionSection> (Chain::kDistortion);
    ASSERT_NE (section, nullptr);
    DistortionViewer* viewer = section->getTransferViewer();
    section->getKnob ("distortion_type")->setValue (rozoz::Distortion::kHardClip, juce::sendNotificationSync);
    section->getKnob ("distortion_drive")->setValue (-12.0, juce::sendNotificationSync);
    const float h = (float) viewer->getHeight();
    // Hard clip at input 1: the gain 10^(drive / 20), held at 1.
    auto expectTopAt = [&] (float driveDb, const char* what) {
        viewer->drawTransferCurve (0);
        const float out = std::min (1.0f, std::pow (10.0f, driveDb / 20.0f));
        EXPECT_NEAR (viewer->getYAt (DistortionViewer::kResolution - 1), h * 0.5f * (1.0f - out * 0.9f), 0.01f * h)
            << what;
    };
    expectTopAt (-12.0f, "the knob");
    modulateBy (rig, "distortion_drive", 0.1f);
    const auto* readout = rig.plugin.getEngine().getModulationReadout ("distortion_drive", false);
    ASSERT_NE (readout, nullptr);
    const float modulated = readout->value()[0];
    ASSERT_GT (modulated, -10.0f);
    expectTopAt (modulated, "modulated");
    rig.plugin.disconnectModulation ("macro_control_1", "distortion_drive");
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
        rig.playBlock (midi);
    drainMessages();
    expectTopAt (-12.0f, "the connection gone");
}
