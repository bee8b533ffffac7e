/*
 * Builds the whole interface from its sections and draws it as a cached background picture with
 * the live widgets rendered on top. The constructor creates and registers the sections, resized()
 * places them, and pages and wavetable editors change by visibility alone. A timer asks the parent
 * to repaint while the user or the sound has been active lately, and renderFrame() then draws the
 * picture and the widgets. Layout, skin and page changes rebuild the picture through
 * redoBackground(), while smaller changes paint only their part into it. Both the picture and the
 * section changes are guarded by one lock, which renderFrame() holds while it draws.
 */
#include "hosted/lumaro/interface/frame/FullInterface.h"

#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/interface/sections/OscillatorSection.h"
#include "hosted/lumaro/interface/wavetable/WavetableEditSection.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/lumaro/state/ConfigStore.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
// Gathers what the constructor needs from the synth and its engine. A creator may be null; the
// constructor looks at the first one to decide whether there is a synthesis page at all.
InterfaceBuildData InterfaceBuildData::fromSynth (SynthBase& s)
{
    InterfaceBuildData data;
    data.controls = s.getControls();
    data.monoReadouts = s.getEngine().getMonoModulationOutputs();
    data.polyReadouts = s.getEngine().getPolyModulationOutputs();
    data.modulationSources = s.getEngine().getModulationSources();
    for (int i = 0; i < 3; ++i)
        data.wavetableCreators[(size_t) i] = s.getWavetableCreator (i);
    data.synth = &s;
    return data;
}

// The order of construction matters. The modulation manager is given the sliders and modulation
// buttons gathered so far, so the sections that own them are added before it. The control values
// are pushed once the sections exist, and the frame timer starts last. selfReference lets a
// delayed call find out that this object is gone.
FullInterface::FullInterface (const InterfaceBuildData& data)
    : SynthSection ("full_interface"), synth (data.synth), selfReference (std::make_shared<FullInterface*> (this))
{
    jassert (synth != nullptr);
    frequencyUnits = LoadSave::getHzFrequency() ? 1 : 0;
    // The built-in skin (no skin file is read unasked).
    const Skin temporarySkin;
    setSkinValues (temporarySkin, true);
    temporarySkin.copyValuesToLookAndFeel (&DefaultLookAndFeel::instance());

    // Without a first creator synthesisInterface stays null, which is why the other methods test
    // it before use.
    if (data.wavetableCreators[0] != nullptr)
    {
        LineGenerator* warps[3] = { synth->getCustomWarp (0), synth->getCustomWarp (1), synth->getCustomWarp (2) };
        synthesisInterface = std::make_unique<SynthesisInterface> (data.monoReadouts, data.polyReadouts, warps);
        wavetableCreators = data.wavetableCreators;
        addSubSection (synthesisInterface.get());
    }

    effectsInterface = std::make_unique<EffectsInterface> (data.monoReadouts);
    addSubSection (effectsInterface.get());
    // The four pages share one area. Only the synthesis page starts visible, and tabSelected()
    // swaps them from then on.
    effectsInterface->setVisible (false);
    effectsInterface->addListener (this);

    masterControls =
        std::make_unique<MasterControlsInterface> (data.monoReadouts, data.polyReadouts, synthesisInterface != nullptr);
    addSubSection (masterControls.get());
    masterControls->setVisible (false);
    if (synthesisInterface != nullptr)
        for (int i = 0; i < 3; ++i)
            masterControls->linkOscillatorSection (i, synthesisInterface->getOscillatorSection (i));

    header = std::make_unique<HeaderSection>();
    addSubSection (header.get());
    header->addListener (this);

    modulationInterface = std::make_unique<ModulationInterface> (data);
    addSubSection (modulationInterface.get());

    extraModSection = std::make_unique<ExtraModSection> ("extra_mod_section");
    addSubSection (extraModSection.get());

    keyboardInterface = std::make_unique<KeyboardInterface> (&synth->getKeyboardState());
    addSubSection (keyboardInterface.get());

    bendSection = BendSection::create();
    addSubSection (bendSection.get());

    portamentoSection = std::make_unique<PortamentoSection> ("PORTAMENTO");
    addSubSection (portamentoSection.get());
    voiceSection = std::make_unique<VoiceSection> ("VOICE");
    addSubSection (voiceSection.get());

    modulationMatrix = std::make_unique<ModulationMatrix> (data.modulationSources, data.monoReadouts);
    addSubSection (modulationMatrix.get());
    modulationMatrix->setVisible (false);
    modulationMatrix->addListener (this);

    // The manager lies over the modulatable controls: the sliders whose
    // names have a modulation readout.
    std::map<std::string, SynthSlider*> modulatable;
    for (const auto& [name, slider] : getAllSliders())
        if (data.monoReadouts.count (name) > 0)
            modulatable[name] = slider;
    modulationManager = std::make_unique<ModulationManager> (getAllModulationButtons(), modulatable, data.monoReadouts,
                                                             data.polyReadouts);
    modulationManager->setOpaque (false);
    addSubSection (modulationManager.get());

    singleSelector = std::make_unique<SinglePopupSelector>();
    dualSelector = std::make_unique<DualPopupSelector>();
    for (SynthSection* selector : std::initializer_list<SynthSection*> { singleSelector.get(), dualSelector.get() })
    {
        addSubSection (selector, false);
        // addChildComponent() adds a component without showing it, so the selectors, like the
        // popups and the save section below, stay hidden until they are asked for.
        addChildComponent (selector);
        selector->setAlwaysOnTop (true);
        selector->setWantsKeyboardFocus (true);
    }

    popupDisplay1 = std::make_unique<PopupDisplay>();
    popupDisplay2 = std::make_unique<PopupDisplay>();
    for (auto* display : { popupDisplay1.get(), popupDisplay2.get() })
    {
        addSubSection (display, false);
        addChildComponent (display);
        display->setAlwaysOnTop (true);
        display->setWantsKeyboardFocus (false);
        // The value popups let clicks through, so one that overlaps a control does not take the
        // mouse from it during a drag.
        display->setInterceptsMouseClicks (false, false);
    }

    saveSection = std::make_unique<SaveSection> ("save_section");
    addSubSection (saveSection.get(), false);
    addChildComponent (saveSection.get());
    header->getPresetSelector()->setSaveSection (saveSection.get());
    saveSection->addSaveListener (header.get());

    // Each call lifts its component above the earlier ones, so the list runs from bottom to top,
    // with the always-on-top selectors and popups above the rest. The false keeps keyboard focus
    // where it is. The synthesis page may be null.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             synthesisInterface.get(), masterControls.get(), effectsInterface.get(), modulationInterface.get(),
             extraModSection.get(), keyboardInterface.get(), bendSection.get(), portamentoSection.get(),
             voiceSection.get(), modulationManager.get(), saveSection.get(), singleSelector.get(), dualSelector.get(),
             popupDisplay1.get(), popupDisplay2.get() })
        if (c != nullptr)
            c->toFront (false);

    {
        const juce::ScopedLock sl (lock);
        // While this flag is set, repaintChildBackground() paints nothing, so pushing all the
        // values does not trigger one background repaint per section.
        settingAllValues = true;
        SynthSection::setAllValues (data.controls);
        settingAllValues = false;
    }

    setOpaque (true);
    // The call at the top ran before any section had been added, so the values are set again now
    // that the sections exist.
    setSkinValues (temporarySkin, true);
    // At zero alpha JUCE paints nothing of this component or its children, yet they still receive
    // the mouse. The visible picture comes from renderFrame().
    setAlpha (0.0f);
    // With true the listener also hears events from nested children, so mouseWheelMove() runs for
    // a wheel turned over any control.
    addMouseListener (this, true);
    startTimer (kFrameIntervalMs);
}

FullInterface::~FullInterface()
{
    // The frame clock stops before anything it uses goes away. Clearing the pointer behind
    // selfReference then makes a rescale call that is still pending return without touching this
    // object.
    stopTimer();
    *selfReference = nullptr;
    removeMouseListener (this);
    background = {};
    // The editors are destroyed with the members, before the base section and its list of
    // sub-sections, so they are taken off that list while they still exist.
    for (auto& section : wavetableEditSections)
        if (section != nullptr)
            removeSubSection (section.get());
}

//==============================================================================
WavetableEditSection* FullInterface::getWavetableEditSection (int i)
{
    // Editors are built on first request, and later calls return the same one. Without a creator
    // there is nothing to edit and the result is null, so callers check it.
    WavetableCreator* creator = getWavetableCreator (i);
    if (creator == nullptr)
        return nullptr;
    auto& section = wavetableEditSections[(size_t) i];
    if (section == nullptr)
    {
        const juce::ScopedLock sl (lock);
        section = std::make_unique<WavetableEditSection> (i, creator);
        addSubSection (section.get(), false);
        addChildComponent (section.get());
        // Oscillators count from 0 here but from 1 in control names: editor 0 follows
        // "osc_1_wave_frame".
        const std::string frame = "osc_" + std::to_string (i + 1) + "_wave_frame";
        if (synthesisInterface != nullptr)
            if (const auto it = getAllSliders().find (frame); it != getAllSliders().end())
                section->setWaveFrameSlider (it->second);
        // An editor built this late has missed the skin, size ratio and bounds that the other
        // sections received earlier, so it catches up here before its first reset.
        section->setSkinValues (skin, false);
        section->setSizeRatio (getSizeRatio());
        section->setBounds (overlayBounds);
        section->reset();
        // The next render pass sets up the new widgets.
        widgetsInitialised = false;
    }
    return section.get();
}

// Shows editor i in place of the main view, or returns to the main view when i is negative. An
// index without a creator changes nothing. Going straight from editor 0 to editor 2 swaps the
// editors and keeps the remembered main view as it was.
void FullInterface::showWavetableEditSection (int i)
{
    WavetableEditSection* shown = i >= 0 ? getWavetableEditSection (i) : nullptr;
    if (i >= 0 && shown == nullptr)
        return;
    {
        const juce::ScopedLock sl (lock);
        // Recorded only on the way in from the main view. Recording again between two editors
        // would store every section as hidden, and leaving would then bring nothing back.
        if (shownWavetableEditor < 0 && shown != nullptr)
        {
            // The main view steps aside; what it showed comes back on exit.
            mainViewShown.clear();
            for (SynthSection* sub : getSubSections())
            {
                bool isEditor = false;
                for (auto& section : wavetableEditSections)
                    isEditor = isEditor || section.get() == sub;
                // The save section, popups and selectors can also appear over an editor, so their
                // visibility is neither stored nor changed.
                if (isEditor || sub == saveSection.get() || sub == popupDisplay1.get() || sub == popupDisplay2.get()
                    || sub == singleSelector.get() || sub == dualSelector.get())
                    continue;
                mainViewShown.emplace_back (sub, sub->isVisible());
                sub->setVisible (false);
            }
        }
        for (auto& section : wavetableEditSections)
            if (section != nullptr && section.get() != shown)
                section->setVisible (false);
        if (shown != nullptr)
        {
            shown->setBounds (overlayBounds);
            shown->setVisible (true);
            shownWavetableEditor = i;
        }
        else if (shownWavetableEditor >= 0)
        {
            for (auto& [component, visible] : mainViewShown)
                if (component != nullptr)
                    component->setVisible (visible);
            mainViewShown.clear();
            shownWavetableEditor = -1;
        }
    }
    redoBackground();
}

nlohmann::json FullInterface::getWavetableJson (int i) const
{
    const WavetableCreator* creator = getWavetableCreator (i);
    // Without a creator the result is a JSON null, which callers can tell from a stored state.
    return creator != nullptr ? creator->stateToJson() : nlohmann::json();
}

void FullInterface::resynthesizeToWavetable (int i)
{
    // This builds the editor if there is none yet, because its file actions do the work, but does
    // not show it.
    if (WavetableEditSection* editor = getWavetableEditSection (i))
        editor->getFileActions().resynthesizeToWavetable();
}

void FullInterface::initWavetable (int i)
{
    WavetableCreator* creator = getWavetableCreator (i);
    WavetableEditSection* editor = getWavetableEditSection (i);
    if (creator == nullptr || editor == nullptr)
        return;
    // The table is initialised first, so that the editor resets onto the new one.
    creator->init();
    editor->reset();
}

bool FullInterface::loadWavetable (int i, const nlohmann::json& data)
{
    WavetableEditSection* editor = getWavetableEditSection (i);
    return editor != nullptr && editor->getFileActions().importWavetableJson (data);
}

bool FullInterface::loadAudioAsWavetable (int i, const juce::String& name, std::unique_ptr<juce::InputStream> stream,
                                          int style)
{
    WavetableEditSection* editor = getWavetableEditSection (i);
    // Without a table the stream is let go and nothing is reported loaded.
    return editor != nullptr && editor->getFileActions().importAudioStream (name, std::move (stream), style);
}

void FullInterface::saveWavetable (int i)
{
    if (i < 0 || i > 2)
        return;
    // An editor that already exists opens the dialog with its own file actions; otherwise those of
    // the oscillator section do, so saving does not depend on an editor having been opened.
    if (WavetableEditSection* editor = findWavetableEditSection (i))
        editor->getFileActions().openSaveDialog();
    else if (synthesisInterface != nullptr)
        if (OscillatorSection* oscillator = synthesisInterface->getOscillatorSection (i))
            oscillator->getFileActions().openSaveDialog();
}

//==============================================================================
void FullInterface::resized()
{
    renderScale = 1.0f;
    pixelMultiple = 1;
    const juce::ScopedLock sl (lock);
    const int width = getWidth(), height = getHeight();
    const float rw = (float) width / (float) kDesignWidth, rh = (float) height / (float) kDesignHeight;
    float activeWidth = (float) width;
    int x0 = 0;
    float ratio = rw;
    // Fits the design's proportions into the window. With rw 1.2 and rh 1.0 the content is one
    // design width wide at ratio 1.0, and the spare width is split into equal bars left and right;
    // the reverse case puts the bars above and below. Ratios closer than the tolerance count as
    // equal and get no bars.
    if (rw > rh + 0.0012195122f)
    {
        activeWidth = rh * (float) kDesignWidth;
        x0 = (width - (int) (rh * (float) kDesignWidth)) / 2;
        ratio = rh;
    }
    int activeHeight = height, y0 = 0;
    if (rh > rw + 0.0012195122f)
    {
        activeHeight = (int) (rw * (float) kDesignHeight);
        y0 = (height - activeHeight) / 2;
        ratio = rw;
    }
    activeArea = { x0, y0, (int) activeWidth, activeHeight };
    // The wavetable editors take the band's width and height from the top.
    overlayBounds = { x0, 0, (int) activeWidth, activeHeight };
    setSizeRatio (ratio);

    const int padding = (int) findValue (Skin::kPadding);
    const int large = (int) findValue (Skin::kLargePadding);
    const int modWidth = (int) findValue (Skin::kModulationButtonWidth);
    const int knobSection = (int) findValue (Skin::kKnobSectionHeight);

    const int leftWidth = modWidth + 2 * large;
    const int pageX = x0 + leftWidth;
    const int headerHeight = (int) (ratio * 48.0f);
    const int keyboardHeight = (int) ((float) knobSection * 0.7f);
    const int pageY = y0 + headerHeight;
    const int pageHeight = activeHeight - keyboardHeight - headerHeight;
    // Each half is rounded to whole pixels before doubling, so both halves stay equal. At ratio
    // 1.5 a half is 525 and the page is 1050 plus one padding, while the header above is 72 high.
    const int pageWidth = padding + 2 * (int) (350.0f * ratio);
    const int rightX = pageX + pageWidth + large;
    const int bottomRowY = y0 + activeHeight - keyboardHeight - knobSection;

    header->setTabOffset (leftWidth);
    header->repaint();
    header->setBounds (x0, y0, (int) activeWidth, headerHeight);
    if (synthesisInterface != nullptr)
        synthesisInterface->setBounds (pageX, pageY, pageWidth, pageHeight);
    // The effects page is one large padding wider than the other pages and ends where the
    // modulation area begins. The min and max keep the width from going negative.
    effectsInterface->setBounds (std::min (rightX, pageX), pageY, std::max (0, rightX - pageX), pageHeight);
    modulationMatrix->setBounds (pageX, pageY, pageWidth, pageHeight);
    // The four large paddings are the two around the left column, the one between page and
    // modulation area, and the one at the right edge.
    modulationInterface->setBounds (rightX, pageY, (int) activeWidth - 4 * large - pageWidth - modWidth,
                                    pageHeight - knobSection - padding);
    // The bottom row hangs from the modulation area: portamento takes four button widths at its
    // right end and the voice section the rest less one padding. The modulation area's bounds must
    // therefore be set first.
    portamentoSection->setBounds (modulationInterface->getRight() - 4 * modWidth, bottomRowY, 4 * modWidth,
                                  knobSection);
    voiceSection->setBounds (modulationInterface->getX(), bottomRowY,
                             modulationInterface->getWidth() - 4 * modWidth - padding, knobSection);
    bendSection->setBounds (x0 + large, y0 + activeHeight - knobSection - padding, modWidth, knobSection);
    // The final 1 leaves a one-pixel gap between this column and the bend section below it.
    extraModSection->setBounds (x0 + large, pageY, modWidth, activeHeight - knobSection - headerHeight - padding - 1);
    const int keyboardX = extraModSection->getRight() + large;
    keyboardInterface->setBounds (keyboardX, y0 + activeHeight - keyboardHeight + large,
                                  modulationInterface->getRight() - keyboardX, keyboardHeight - large - padding);
    saveSection->setBounds (0, 0, width, height);

    SynthSection::resized();

    // Placed after the sections because the manager spans the whole frame and lies over controls
    // whose positions are settled by now.
    modulationManager->setBounds (0, 0, width, height);
    masterControls->setBounds (pageX, pageY, pageWidth, pageHeight);
    for (auto& section : wavetableEditSections)
        if (section != nullptr)
            section->setBounds (overlayBounds);

    if (width > 0 && height > 0)
        redoBackground();
}

// Returns the index tabSelected() takes, or -1 when no page is visible, as while a wavetable
// editor covers the main view.
int FullInterface::getShownPage() const
{
    if (synthesisInterface != nullptr && synthesisInterface->isVisible())
        return 0;
    if (effectsInterface->isVisible())
        return 1;
    if (modulationMatrix->isVisible())
        return 2;
    if (masterControls->isVisible())
        return 3;
    return -1;
}

void FullInterface::tabSelected (int index)
{
    {
        const juce::ScopedLock sl (lock);
        if (synthesisInterface != nullptr)
            synthesisInterface->setVisible (index == 0);
        effectsInterface->setVisible (index == 1);
        modulationMatrix->setVisible (index == 2);
        masterControls->setVisible (index == 3);
        // The manager's knobs and meters belong to controls that have just been shown or hidden.
        // They are updated under the same lock, so no frame can be drawn with the new page and the
        // old meters.
        modulationManager->setModulationAmounts();
        modulationManager->resized();
        modulationManager->positionMeters();
        modulationManager->hideStaleHoverKnobs();
    }
    redoBackground();
}

// The three sections are shown before tabSelected(), because that call rebuilds the background and
// should find them visible.
void FullInterface::clearTemporaryTab (int currentTab)
{
    modulationInterface->setVisible (true);
    portamentoSection->setVisible (true);
    voiceSection->setVisible (true);
    tabSelected (currentTab);
}

void FullInterface::effectsMoved() { modulationManager->positionMeters(); }
void FullInterface::matrixScrolled() { modulationManager->positionMeters(); }

void FullInterface::modulationChanged()
{
    modulationMatrix->updateModulations();
    modulationInterface->checkAllTabsShown();
    modulationManager->reset();
}

// Background repaints that sections ask for during this push are dropped, not queued as they are
// in setValue().
void FullInterface::setAllValues (const ControlMap& controls)
{
    const juce::ScopedLock sl (lock);
    settingAllValues = true;
    SynthSection::setAllValues (controls);
    settingAllValues = false;
}

// Sets one control by name, looking among the sliders first and then the buttons. The change goes
// through the section that holds the control; an unknown name still goes to the base class but
// causes no repaint.
void FullInterface::setValue (const std::string& name, float value, juce::NotificationType notification)
{
    juce::Component* control = nullptr;
    if (const auto it = getAllSliders().find (name); it != getAllSliders().end())
        control = it->second;
    else if (const auto b = getAllButtons().find (name); b != getAllButtons().end())
        control = b->second;
    // The section that holds the control takes the change, so that what it
    // shows of the control (a layout, a display) follows as on a load.
    SynthSection* owner = control != nullptr ? findParentSynthSection (control) : nullptr;
    // The nearest parent section may not list the control under this name. It would then ignore
    // the value, so the frame itself takes the change instead.
    if (owner != nullptr && owner->getAllSliders().count (name) == 0 && owner->getAllButtons().count (name) == 0)
        owner = nullptr;
    {
        const juce::ScopedLock sl (lock);
        settingAllValues = true;
        // With both flags set, repaintChildBackground() notes the sections that ask for a repaint
        // instead of painting them in the middle of the change.
        pushingOneValue = true;
        if (owner != nullptr && owner != this)
            owner->setValue (name, value, notification);
        else
            SynthSection::setValue (name, value, notification);
        pushingOneValue = false;
        settingAllValues = false;
    }
    // A section the change re-laid out asked for its background meanwhile.
    auto asked = std::move (repaintsAfterPush);
    // A moved-from container is valid but not guaranteed to be empty, so it is cleared explicitly.
    // Both flags are down by now, so the calls below really paint.
    repaintsAfterPush.clear();
    for (auto& section : asked)
        if (section != nullptr)
            repaintChildBackground (section.getComponent());
    if (control == nullptr)
        return;
    // Only the section of the control is painted again (its displays follow
    // the control); an idle frame clock stays idle.
    (owner != nullptr ? static_cast<juce::Component*> (owner) : control)->repaint();
}

void FullInterface::reset()
{
    {
        const juce::ScopedLock sl (lock);
        modulationInterface->reset();
        settingAllValues = true;
        SynthSection::reset();
        modulationChanged();
        if (effectsInterface->isVisible())
            effectsInterface->redoBackgroundImage();
        // Each oscillator names the table it plays now.
        for (int i = 0; i < 3 && synthesisInterface != nullptr; ++i)
            if (const WavetableCreator* creator = wavetableCreators[(size_t) i])
                if (OscillatorSection* oscillator = synthesisInterface->getOscillatorSection (i))
                    oscillator->getPresetSelector()->setText (juce::String (creator->getName()));
        settingAllValues = false;
    }
    // This waits until the flag is down and the lock released, and paints the synthesis page once
    // with its new values and table names. It does nothing while that page is hidden.
    repaintSynthesisSection();
}

void FullInterface::setSkinValues (const Skin& newSkin, bool topLevel)
{
    SynthSection::setSkinValues (newSkin, topLevel);
    // The unit is the user's choice rather than the skin's, so it is written again after each skin
    // change, which could otherwise replace it.
    setSkinValue (Skin::kFrequencyDisplay, (float) frequencyUnits);
}

void FullInterface::setFrequencyUnits (int units)
{
    // Any non-zero value counts as 1, so asking for 2 while 1 is set changes nothing.
    units = units != 0 ? 1 : 0;
    if (units == frequencyUnits)
        return;
    frequencyUnits = units;
    setSkinValues (skin, true);
}

void FullInterface::reloadSkin (const Skin& newSkin)
{
    skin = newSkin;
    {
        const juce::ScopedLock sl (lock);
        skin.copyValuesToLookAndFeel (&DefaultLookAndFeel::instance());
        setSkinValues (skin, true);
    }
    // A quarter size and back: everything is laid out and painted again.
    const auto bounds = getBounds();
    // JUCE calls resized() only when the size really changes, so setting the same bounds again
    // would lay out nothing.
    setBounds (0, 0, bounds.getWidth() / 4, bounds.getHeight() / 4);
    setBounds (bounds);
}

void FullInterface::parentHierarchyChanged()
{
    SynthSection::parentHierarchyChanged();
    const bool changed = renderScale != 1.0f || pixelMultiple != 1;
    renderScale = 1.0f;
    pixelMultiple = 1;
    if (changed)
        resized();
}

//==============================================================================
void FullInterface::renderFrame (juce::Graphics& g)
{
    const double start = juce::Time::getMillisecondCounterHiRes();

    // A new display scale takes effect once it has been stable for 250 ms,
    // so a drag across screens (or a zoom gesture) rebuilds the background once.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // At a display scale of 1.0 a reading of 1.01 is within the 2 percent tolerance and is
    // ignored, while 1.5 starts the wait. Further frames at 1.5 match the pending scale and do not
    // restart it.
    if (scale > 0.0f && std::abs (scale - displayScale) > 0.02f * displayScale
        && ! (std::abs (scale - pendingDisplayScale) < 0.001f))
    {
        pendingDisplayScale = scale;
        const int counter = ++rescaleCounter;
        // Each new scale raises the counter, so of several delayed calls only the last one acts.
        // The weak reference covers the case where the frame is deleted during the delay.
        std::weak_ptr<FullInterface*> weak = selfReference;
        juce::Timer::callAfterDelay (kRescaleDelayMs, [weak, counter] {
            const auto self = weak.lock();
            if (self == nullptr || *self == nullptr || (*self)->rescaleCounter != counter)
                return;
            (*self)->displayScale = (*self)->pendingDisplayScale;
            (*self)->redoBackground();
            (*self)->markActivity();
        });
    }

    const juce::ScopedLock sl (lock);
    // The picture is made here if it is missing. redoBackground() takes the lock a second time,
    // which a JUCE critical section allows on the same thread. A very small frame still has no
    // picture afterwards and gets a plain fill.
    if (! background.isValid())
        redoBackground();
    if (! background.isValid())
        g.fillAll (findColour (Skin::kBackground, true));
    else if (! g.isClipEmpty())
    {
        // The sizes match only at scale 1. At scale 1.5 a frame 1000 wide has a picture 1500 wide,
        // which is drawn into the 1000 logical units.
        if (background.getWidth() == getWidth() && background.getHeight() == getHeight())
            g.drawImageAt (background, 0, 0); // a plain copy, no resampling
        else
            g.drawImage (background, getLocalBounds().toFloat());
    }

    OpenGlWrapper wrapper (g, displayScale);
    // Widgets need the drawing wrapper for their set-up, so it waits for a frame.
    // getWavetableEditSection() clears the flag again so that a newly built editor is included.
    if (! widgetsInitialised)
    {
        widgetsInitialised = true;
        initOpenGlComponents (wrapper);
    }
    // The meters are drawn before the widgets, so widgets that overlap them end up on top.
    modulationManager->drawMeters (wrapper, animating);
    renderOpenGlComponents (wrapper, animating);
    wrapper.restoreViewPort();
    ++renderCount;

    const double end = juce::Time::getMillisecondCounterHiRes();
    // A running average that gives the newest frame one fifth of the weight: an average of 10 ms
    // followed by a frame of 20 ms becomes 12 ms. frameIsDue() derives the frame rate from it.
    averageRenderMs = averageRenderMs * 0.8 + (end - start) * 0.2;
}

void FullInterface::paintBackgroundInto (juce::Image& image)
{
    juce::Graphics g (image);
    // Sections paint in unscaled coordinates and this transform maps them onto the picture's
    // pixels. The partial repaints below apply the same transform, so their parts land in the
    // right place.
    g.addTransform (juce::AffineTransform::scale (backgroundScale));
    paintBackground (g);
}

void FullInterface::redoBackground()
{
    if (getWidth() < kMinBackgroundWidth || getHeight() < kMinBackgroundHeight)
    {
        // A picture of a larger frame would be squeezed into this one.
        const juce::ScopedLock sl (lock);
        background = {};
        return;
    }
    // The scale is stored with the picture it was made for. Partial repaints use this copy, since
    // displayScale can change before the picture is rebuilt.
    backgroundScale = displayScale;
    // Rounded up so that the last partial pixel is covered: 1001 at scale 1.25 gives 1251.25 and
    // so 1252.
    const int w = (int) std::ceil ((float) getWidth() * backgroundScale);
    const int h = (int) std::ceil ((float) getHeight() * backgroundScale);
    {
        const juce::ScopedLock sl (lock);
        background = juce::Image (juce::Image::ARGB, w, h, true);
        paintBackgroundInto (background);
        ++backgroundRedraws;
    }
    markActivity();
}

void FullInterface::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kBackground, true));
    paintChildrenShadows (g);
    const int padding = (int) findValue (Skin::kPadding);
    // The strips beside the left column and the synthesis page run from the header down to the
    // keyboard. Section backgrounds are painted last and cover whatever part of the strips they
    // overlap.
    g.setColour (header->findColour (Skin::kBody, true));
    const int top = header->getBottom();
    const int h = keyboardInterface->getY() - top;
    g.fillRect (extraModSection->getRight() + padding, top, 6 * padding, h);
    if (synthesisInterface != nullptr)
        g.fillRect (synthesisInterface->getRight() + padding, top, 6 * padding, h);
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
}

void FullInterface::repaintSynthesisSection()
{
    if (synthesisInterface == nullptr || ! synthesisInterface->isVisible() || ! background.isValid())
        return;
    const int padding = (int) findValue (Skin::kPadding);
    // One padding is added on every side so that the shadow around the page is cleared and painted
    // again with it.
    const auto area = synthesisInterface->getBounds().expanded (padding);
    {
        const juce::ScopedLock sl (lock);
        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (backgroundScale));
        g.setColour (findColour (Skin::kBackground, true));
        g.fillRect (area.withWidth (std::max (0, area.getWidth())).withHeight (std::max (0, area.getHeight())));
        paintChildShadow (g, synthesisInterface.get());
        paintChildBackground (g, synthesisInterface.get());
    }
    markActivity();
}

// Repaints one section's part of the picture. During a push of all values the request is dropped,
// and during a push of a single value it is queued for setValue() to run afterwards.
void FullInterface::repaintChildBackground (SynthSection* section)
{
    if (section == nullptr)
        return;
    if (settingAllValues)
    {
        if (pushingOneValue)
        {
            // A section may ask several times during one change; it is queued once and so painted
            // once.
            for (auto& asked : repaintsAfterPush)
                if (asked == section)
                    return;
            repaintsAfterPush.emplace_back (section);
        }
        return;
    }
    if (! background.isValid())
        return;
    // A direct child of the synthesis page repaints that whole page, shadow included.
    if (synthesisInterface != nullptr && section->getParentComponent() == synthesisInterface.get())
    {
        repaintSynthesisSection();
        return;
    }
    SynthSection* target = section;
    // Anything inside the effects page is painted as the whole page.
    if (effectsInterface->isParentOf (section) || section == effectsInterface.get())
        target = effectsInterface.get();
    if (target->getParentComponent() != this)
    {
        // A section deeper down: paint it at its place in the frame.
        const juce::ScopedLock sl (lock);
        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (backgroundScale));
        const auto bounds = getLocalArea (target, target->getLocalBounds());
        // The clip is set before the origin moves because the bounds are in frame coordinates. It
        // keeps the section from painting over its neighbours.
        g.reduceClipRegion (bounds);
        g.setOrigin (bounds.getPosition());
        target->paintBackground (g);
    }
    else
    {
        const juce::ScopedLock sl (lock);
        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (backgroundScale));
        paintChildBackground (g, target);
    }
    markActivity();
}

void FullInterface::repaintOpenGlBackground (OpenGlComponent* component)
{
    if (! background.isValid() || component == nullptr)
        return;
    {
        const juce::ScopedLock sl (lock);
        juce::Graphics g (background);
        g.addTransform (juce::AffineTransform::scale (backgroundScale));
        paintOpenGlBackground (g, component);
    }
    markActivity();
}

//==============================================================================
bool FullInterface::frameIsDue (juce::uint32 now)
{
    // Sound counts as activity only while animating: a playing voice, or a peak meter still above
    // the threshold after the last voice has ended.
    if (animating && synth != nullptr)
    {
        // Looked up by name on every tick: the frame keeps no engine pointer.
        const auto* voices = synth->getEngine().getStatusOutput ("num_voices");
        const auto* peak = synth->getEngine().getStatusOutput ("peak_meter");
        const bool sounding = (voices != nullptr && voices->value()[0] > 0.0f)
                              || (peak != nullptr && peak->value()[0] + peak->value()[1] > 0.00001f);
        if (sounding)
            lastAudioActivity = now;
    }
    // The frame rests once both kinds of activity are at least kIdleMs old. Unsigned subtraction
    // stays right when the millisecond counter wraps: 10 minus 4294967290 gives 16.
    if (now - lastUserActivity >= kIdleMs && now - lastAudioActivity >= kIdleMs)
        return false;
    // Drawing is held to about a third of the time and to 30 frames a second. An average of 20 ms
    // gives an interval of about 61 ms, while 5 ms stays at 33.3 ms. The 2 ms of slack accept a
    // tick at 32 ms instead of waiting for the next one.
    const double interval = std::max (averageRenderMs / 0.33, 1000.0 / 30.0);
    if (interval > (double) (now - lastFrame) + 2.0)
        return false;
    return true;
}

void FullInterface::timerCallback()
{
    // Control changes made off the message thread (host automation, MIDI)
    // reach the widgets here: the audio thread only marks them.
    if (synth != nullptr)
        synth->flushPendingChanges();
    auto* parent = getParentComponent();
    // Tested after the flush above, so the widgets of a hidden frame still take control changes
    // and only the drawing is skipped.
    if (parent == nullptr || ! isVisible() || ! parent->isShowing())
        return;
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    if (! frameIsDue (now))
        return;
    lastFrame = now;
    parent->repaint();
}

void FullInterface::markActivityAndRepaint()
{
    markActivity();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void FullInterface::animate (bool a)
{
    animating = a;
    markActivity();
    SynthSection::animate (a);
}

void FullInterface::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    markActivityAndRepaint();
    // Wheel events from child controls arrive here through the mouse listener and only wake the
    // frame. Passing them on as well would send the same turn up the parents twice.
    if (e.eventComponent == this)
        juce::Component::mouseWheelMove (e, wheel);
}

//==============================================================================
void FullInterface::popupDisplay (juce::Component* source, const std::string& text, int placement, bool primary)
{
    PopupDisplay* display = getPopupDisplay (primary);
    if (source == nullptr || display == nullptr)
        return;
    // The source may be nested deep in other sections, so its bounds are converted to frame
    // coordinates before the text is placed beside it.
    display->placeText (text, getLocalArea (source, source->getLocalBounds()), placement);
    display->setVisible (true);
    markActivity();
}

void FullInterface::hideDisplay (bool primary)
{
    if (PopupDisplay* display = getPopupDisplay (primary))
        display->setVisible (false);
    markActivity();
}

// Menu entries are numbered by their place in ids rather than by their own id, because JUCE
// reports a dismissed menu as 0 and an option's id may be 0 too. Options 0, 5 and 9 become entries
// 1, 2 and 3, and choosing entry 2 gives back ids[1], which is 5.
juce::PopupMenu FullInterface::buildPopupMenu (const PopupItems& options, std::vector<int>& ids)
{
    juce::PopupMenu menu;
    for (const PopupItems& item : options.items)
    {
        // A negative id without children is not a choice: an empty name or "-" draws a separator,
        // any other name a heading. With children it is still a submenu.
        if (item.id < 0 && item.items.empty())
        {
            if (item.name.empty() || item.name == "-")
                menu.addSeparator();
            else
                menu.addSectionHeader (item.name);
            continue;
        }
        if (item.items.empty())
        {
            ids.push_back (item.id);
            menu.addItem ((int) ids.size(), item.name, true, item.selected);
            continue;
        }
        // The submenu appends to the same ids, so numbers stay unique across all levels.
        juce::PopupMenu sub = buildPopupMenu (item, ids);
        menu.addSubMenu (item.name, sub, true, nullptr, item.selected);
    }
    return menu;
}

// For a source of 100 by 20, a click at (30, 5) gives a single pixel there, while (0, 20) gives
// the whole 100 by 20 area. The width is at least 1 even when the point lies beyond the right
// edge.
juce::Rectangle<int> FullInterface::popupTargetArea (int width, int height, juce::Point<int> position)
{
    // A point on the source's bottom row (or below it) opens the menu
    // beside the source's strip right of that point.
    if (position.y < height - 1)
        return { position.x, position.y, 1, 1 };
    return { position.x, 0, std::max (1, width - position.x), height };
}

// Result 0, or one beyond the ids, counts as a cancel. If the source is gone neither function
// runs, since both may refer to it.
void FullInterface::finishPopup (int result, const std::vector<int>& ids, bool sourceExists,
                                 const std::function<void (int)>& callback, const std::function<void()>& cancel)
{
    if (! sourceExists)
        return;
    if (result > 0 && result <= (int) ids.size())
    {
        if (callback)
            callback (ids[(size_t) result - 1]);
    }
    else if (cancel)
        cancel();
}

namespace
{
std::function<void (FullInterface::PopupChoiceRequest)>& popupChoiceHook()
{
    static std::function<void (FullInterface::PopupChoiceRequest)> hook;
    return hook;
}
} // namespace

void FullInterface::setPopupChoiceHook (std::function<void (PopupChoiceRequest)> hook)
{
    popupChoiceHook() = std::move (hook);
}

void FullInterface::popupSelector (juce::Component* source, juce::Point<int> position, const PopupItems& options,
                                   std::function<void (int)> callback, std::function<void()> cancel)
{
    if (source == nullptr || options.items.empty())
        return;
    if (popupChoiceHook())
    {
        juce::Component::SafePointer<juce::Component> safe (source);
        // The hook answers with the option's own id, so the menu numbering is not involved. The
        // cancel function is not passed to it.
        popupChoiceHook() ({ position, options, [safe, callback] (int id) {
                                if (safe != nullptr && callback)
                                    callback (id);
                            } });
        return;
    }
    // The menu answers after this method has returned, so the ids are shared with the completion,
    // which also watches the source for deletion and keeps no pointer to this frame.
    auto ids = std::make_shared<std::vector<int>>();
    juce::PopupMenu menu = buildPopupMenu (options, *ids);
    menu.setLookAndFeel (&DefaultLookAndFeel::instance());
    const auto area = popupTargetArea (source->getWidth(), source->getHeight(), position);
    juce::Component::SafePointer<juce::Component> safe (source);
    menu.showMenuAsync (
        juce::PopupMenu::Options().withTargetScreenArea (source->localAreaToGlobal (area)),
        [safe, ids, callback, cancel] (int result) { finishPopup (result, *ids, safe != nullptr, callback, cancel); });
}

void FullInterface::dualPopupSelector (juce::Component* source, juce::Point<int> position, const PopupItems& options,
                                       std::function<void (int)> callback)
{
    // The empty cancel function means that dismissing this menu reports nothing.
    popupSelector (source, position, options, std::move (callback), {});
}
} // namespace brvl_lumaro
