/*
 * Builds the Cinder-20 window and keeps it in step with its processor. A static table describes
 * the sections; the constructor turns it into components on two pages, and resized() lays them out
 * by their position in that table, so table order, construction and layout have to change
 * together. Controls write to the processor directly, while program and cable changes come back
 * through onCablesChanged, explicit refresh calls and a timer that watches the cable count.
 * Loading and saving run through asynchronous dialogs whose callbacks first check that the editor
 * still exists.
 */
#include "hosted/cinder20/Cinder20Editor.h"

#include "hosted/cinder20/Cinder20Processor.h"

namespace brvl_cinder20
{
namespace
{
juce::Colour c (juce::uint32 argb) { return juce::Colour (argb); }

// Returns at once and leaves the message box open on its own, so callers cannot wait for the
// answer. The constructor installs it as showWarning, through which the members report their
// errors.
void warnAsync (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Cinder-20", message, "OK");
}

// The outputs and inputs in the order the two menus offer them.
constexpr int fromJacks[] = { jMgTriOut, jMgRectOut, jEg1Out, jEg1RevOut, jEg2RevOut, jKbdCvOut, jKbdTrigOut,
                              jWheel, jMomentarySw, jShOut, jMvcaOut, jPink, jWhite, jSignalOut, jPhones,
                              jEspAmpOut, jEspBpfOut, jEspFvOut, jEspEnvOut, jEspTrigOut };
// The order here only affects the menu. Each item's id is made from the jack number, so entries
// can be moved without changing what they connect.
constexpr int toJacks[] = { jTotal, jFreq, jVco12CvIn, jVco2CvIn, jExtSignalIn, jHpfCutoff, jLpfCutoff, jInitialGain,
                            jTrigIn, jEg1TrigIn, jShIn, jShClock, jMvcaIn, jMvcaControl, jEspSignalIn };

// Decides in the constructor whether a table entry becomes a CnKnob through addKnob or a CnChoice
// through addChoice.
enum class Kind
{
    knob,
    choice
};

struct Control
{
    int index;
    const char* label;
    Kind kind;
    // The line inside the section, counted from 0; "VOICES" and "EXTERNAL MODULATION" use a second
    // one.
    int row;
};

struct SectionRow
{
    const char* title;
    juce::uint32 colour;
    // True puts the section on the patch page, false on the panel page.
    bool patchPage;
    std::vector<Control> controls;
};

// The position of a row is its identity: resized() places sections 0 to 14 by number, and the
// constructor recognises the patch panel as the twelfth. A row inserted in the middle shifts all
// later ones and needs both places adjusted.
const std::vector<SectionRow>& sectionTable()
{
    using namespace palette;
    constexpr auto K = Kind::knob;
    constexpr auto C = Kind::choice;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and all editors share one table.
    static const std::vector<SectionRow> rows = {
        { "VCO 1", orange, false, { { pVco1Wave, "Wave", C, 0 }, { pVco1Scale, "Scale", C, 0 }, { pVco1Pw, "Pulse Width", K, 0 } } },
        { "VCO 2", orange, false, { { pVco2Wave, "Wave", C, 0 }, { pVco2Scale, "Scale", C, 0 }, { pVco2Pitch, "Pitch", K, 0 } } },
        { "VCO MIXER", orange, false, { { pVco1Level, "VCO 1", K, 0 }, { pVco2Level, "VCO 2", K, 0 } } },
        { "PITCH", yellow, false,
          { { pPortamento, "Portamento", K, 0 }, { pFineTune, "Fine Tune", K, 0 }, { pPitchMg, "LFO Amount", K, 0 },
            { pPitchEg1, "Env 1 Amount", K, 0 } } },
        { "HIGH PASS FILTER", cyan, false,
          { { pHpfCutoff, "Cutoff", K, 0 }, { pHpfPeak, "Resonance", K, 0 }, { pHpfMg, "LFO Amount", K, 0 },
            { pHpfEg2, "Env 2 Amount", K, 0 } } },
        { "LOW PASS FILTER", cyan, false,
          { { pLpfCutoff, "Cutoff", K, 0 }, { pLpfPeak, "Resonance", K, 0 }, { pLpfMg, "LFO Amount", K, 0 },
            { pLpfEg2, "Env 2 Amount", K, 0 } } },
        { "LFO  (MG)", yellow, false, { { pMgWave, "Wave", K, 0 }, { pMgFreq, "Rate", K, 0 } } },
        { "OUTPUT", magenta, false, { { pVolume, "Volume", K, 0 }, { pPan, "Pan", K, 0 } } },
        { "ENVELOPE 1  (EG1)", green, false,
          { { pEg1Delay, "Delay", K, 0 }, { pEg1Attack, "Attack", K, 0 }, { pEg1Release, "Release", K, 0 } } },
        { "ENVELOPE 2  (EG2)", green, false,
          { { pEg2Hold, "Hold", K, 0 }, { pEg2Attack, "Attack", K, 0 }, { pEg2Decay, "Decay", K, 0 },
            { pEg2Sustain, "Sustain", K, 0 }, { pEg2Release, "Release", K, 0 } } },
        { "VOICES", magenta, false,
          { { pAssign, "Assign", C, 0 }, { pTrigger, "Trigger", C, 0 }, { pPolyVoices, "Poly", C, 0 },
            { pUnisonVoices, "Unison", C, 0 }, { pUnisonDetune, "Detune", K, 1 }, { pUnisonSpread, "Spread", K, 1 },
            { pAnalog, "Analog", K, 1 }, { pBendRange, "Bend", K, 1 }, { pTranspose, "Transpose", K, 1 } } },
        { "PATCH PANEL", orange, true, {} },
        { "EXTERNAL MODULATION", yellow, true,
          { { pExtSrc1, "Source 1", C, 0 }, { pSrc1Pw, "VCO1 PW", K, 0 }, { pSrc1Vco2, "VCO2 Pitch", K, 0 },
            { pSrc1Hpf, "HPF", K, 0 }, { pSrc1Lpf, "LPF", K, 0 }, { pSrc1Amp, "Amp", K, 0 },
            { pExtSrc2, "Source 2", C, 1 }, { pSrc2Pw, "VCO1 PW", K, 1 }, { pSrc2Vco2, "VCO2 Pitch", K, 1 },
            { pSrc2Hpf, "HPF", K, 1 }, { pSrc2Lpf, "LPF", K, 1 }, { pSrc2Amp, "Amp", K, 1 } } },
        { "EXTERNAL SIGNAL PROCESSOR", cyan, true,
          { { pEspLevel, "Signal Level", K, 0 }, { pEspLowCut, "Low Cut", K, 0 }, { pEspHighCut, "High Cut", K, 0 },
            { pEspCvAdjust, "CV Tune", K, 0 }, { pEspThreshold, "Threshold", K, 0 } } },
        { "LFO SYNC", yellow, true,
          { { pMgTempoSync, "Tempo Sync", C, 0 }, { pMgKeySync, "Key Sync", C, 0 }, { pMgBaseNote, "Base Note", C, 0 },
            { pMgTimes, "Times", C, 0 } } },
    };
    return rows;
}

// Gives nullptr for a control without a tip, which addKnob tests before setting one. Only knobs
// are looked up here; addChoice does not call it.
const char* tooltipFor (int index)
{
    switch (index)
    {
        case pPitchMg: return "How far the LFO bends the pitch (MG / T.EXT on the original; a cable into TOTAL takes the LFO's place)";
        case pPitchEg1: return "How far Envelope 1 bends the pitch (EG1 / EXT on the original; a cable into FREQ takes the envelope's place)";
        case pHpfPeak:
        case pLpfPeak: return "Resonance (PEAK on the original); far up the filter sings on its own";
        case pHpfMg:
        case pLpfMg: return "How far the LFO moves the cutoff (MG / T.EXT on the original; a cable into TOTAL takes the LFO's place)";
        case pHpfEg2: return "How far Envelope 2 moves the cutoff (EG2 / EXT on the original; a cable into HPF CUTOFF takes the envelope's place)";
        case pLpfEg2: return "How far Envelope 2 moves the cutoff (EG2 / EXT on the original; a cable into LPF CUTOFF takes the envelope's place)";
        case pEspCvAdjust:
            return "How much F-V OUT moves per octave of the pitch the signal processor hears: set it so a patch into a VCO "
                   "follows the input in tune (CV ADJUST on the original)";
        default: return nullptr;
    }
}

// Rows of weighted sections across the page, 8 pixels apart; the last takes
// what the rounding left.
void layOutRow (std::vector<std::unique_ptr<CnSection>>& sections, std::initializer_list<std::pair<int, int>> items, int y,
                int height, int width)
{
    // Example with weights 3, 3, 2, 4 and width 1084: the gaps take 24 and leave 1060. The first
    // two sections get 265 each and the third 176, rounded down from 176.67. The last starts at
    // 730 and takes the remaining 354, so the row ends exactly at the page edge.
    const int gaps = 8 * ((int) items.size() - 1);
    int weights = 0;
    for (const auto& item : items)
        weights += item.second;
    const int available = width - gaps;
    int x = 0, k = 0;
    for (const auto& item : items)
    {
        const bool last = ++k == (int) items.size();
        const int w = last ? width - x : available * item.second / weights;
        sections[(size_t) item.first]->setBounds (x, y, w, height);
        x += w + 8;
    }
}
} // namespace

//==============================================================================
void CableList::paint (juce::Graphics& g)
{
    const auto& cables = processor.getCables();
    g.setFont (juce::Font (15.0f, juce::Font::plain));
    const int width = getWidth();
    if (cables.empty())
    {
        g.setColour (c (palette::dimText));
        g.drawFittedText ("No cables: every connection is the normal one, as on the panel.", 8, 8, std::max (0, width - 16),
                          std::max (0, getHeight() - 16), juce::Justification::topLeft, 3);
        return;
    }
    // The colours repeat every four cables and follow the position in the list, so removing a
    // cable recolours the ones below it.
    const juce::uint32 dots[4] = { 0xffff8a3d, 0xff53c7d8, 0xffe5d24c, 0xffd06bd8 };
    for (size_t i = 0; i < cables.size(); ++i)
    {
        const int y = rowHeight * (int) i;
        g.setColour (c (palette::panel).brighter (0.06f));
        g.fillRoundedRectangle (0.0f, (float) y, (float) width, 27.0f, 5.0f);
        g.setColour (c (dots[i % 4]));
        g.fillRoundedRectangle (6.0f, (float) y + 8.0f, 10.0f, 10.0f, 5.0f);
        // Rows from maxPlayedCables on are dimmed, matching the "(not played)" that rowText adds
        // to them.
        g.setColour (c ((int) i < maxPlayedCables ? palette::text : palette::dimText));
        // The 64 pixels are the 24 before the text plus 40 kept free on the right, the same 40
        // that mouseUp treats as the remove zone.
        g.drawText (rowText (i), 24, y, width > 24 ? std::max (0, width - 64) : 0, 27, juce::Justification::centredLeft,
                    true);
        g.setColour (c (palette::dimText));
        const int w = std::min (width, 34);
        g.drawText ("x", width - w, y, w, 27, juce::Justification::centred, true);
    }
}

// Checks the index itself and returns an empty string past the end, so a caller may ask for a row
// that has just gone.
juce::String CableList::rowText (size_t i) const
{
    const auto& cables = processor.getCables();
    if (i >= cables.size())
        return {};
    const auto text = juce::String (jackName (cables[i].first)) + "   ->   " + jackName (cables[i].second);
    return (int) i < maxPlayedCables ? text : text + "   (not played)";
}

void CableList::mouseUp (const juce::MouseEvent& e)
{
    // A drag can end above the list and give a negative y. Integer division rounds towards zero,
    // so without this test a y of -5 would count as row 0 and could remove the first cable.
    if (e.y < 0)
        return;
    const int row = e.y / rowHeight;
    // The list can be taller than its rows, so a click in the empty part below them gives a row
    // number past the last cable and is ignored here.
    if (row < (int) processor.getCables().size() && e.x > getWidth() - 40)
        processor.removeCable (row);
}

//==============================================================================
Cinder20Editor::Cinder20Editor (Cinder20Processor& p) : juce::AudioProcessorEditor (p), processor (p), cableList (p)
{
    // Held as a callable member instead of being called directly, so the way warnings are shown
    // can be exchanged in one place.
    showWarning = warnAsync;
    setLookAndFeel (&look);
    addAndMakeVisible (content);
    // The content keeps its logical size for good. Resizing the window changes only the transform
    // that resized() puts on it.
    content.setSize (logicalWidth, logicalHeight);

    for (auto* b : { &previous, &next, &load, &save, &init, &panelPage, &patchPage, &hq })
        content.addAndMakeVisible (*b);
    // With this on, the button has already flipped when onClick runs, so getToggleState() there
    // gives the new setting.
    hq.setClickingTogglesState (true);
    hq.setToggleState (processor.highQuality.load(), juce::dontSendNotification);
    hq.setTooltip ("High quality: the voices run at twice the sample rate, as measured. Off is lighter on the CPU.");
    hq.onClick = [this] { processor.highQuality = hq.getToggleState(); };

    content.addAndMakeVisible (programMenu);
    programMenu.setTextWhenNothingSelected ("Init");
    // An index of -1 means the menu shows plain text and no item is selected, as after
    // refreshProgramList falls back to setText.
    programMenu.onChange = [this] {
        const int k = programMenu.getSelectedItemIndex();
        if (k >= 0 && k != processor.getCurrentProgram())
            processor.setCurrentProgram (k);
    };
    // Steps with wrap-around. Adding n keeps the left side of % from going negative: in a bank of
    // 8, stepping back from 0 gives (0 + 8 - 1) % 8 = 7, and stepping on from 7 gives 16 % 8 = 0.
    // The test for n also avoids a division by zero on an empty bank.
    auto step = [this] (int by) {
        const int n = (int) processor.bank.size();
        if (n > 0)
            processor.setCurrentProgram ((processor.getCurrentProgram() + n + by) % n);
        refreshProgramList();
    };
    // The lambdas take `step` by copy because it is a local that is gone once the constructor
    // returns.
    previous.onClick = [step] { step (-1); };
    next.onClick = [step] { step (1); };

    load.setTooltip ("Load an Cinder-20 preset or bank (.cinder20), or the original's programs and banks (.fxp, .fxb)");
    load.onClick = [this] { openLoadChooser(); };
    save.setTooltip ("Save as Cinder-20 (.cinder20) or in the original's formats (.fxp, .fxb)");
    save.onClick = [this] { showSaveMenu(); };
    init.setTooltip ("Start from the default sound");
    init.onClick = [this] {
        Cinder20Program program;
        makeInitProgram (program);
        processor.applyProgram (program);
        refreshProgramList();
    };

    // Added hidden; refreshProgramList shows it only while the processor reports kept effects.
    content.addChildComponent (effectsKept);
    effectsKept.onClick = [this] {
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, "Cinder-20",
            "This program came from the original with effects: " + processor.getEffectsDescription()
                + ".\n\nCinder-20 has no effects section and plays it without them, but keeps them: saved as .fxp or .fxb "
                  "it goes back to the original with its effects. Saving as .cinder20 (or Init) leaves them out.",
            "OK");
    };
    panelPage.onClick = [this] { showPage (0); };
    patchPage.onClick = [this] { showPage (1); };

    content.addAndMakeVisible (panelPageView);
    content.addChildComponent (patchPageView);
    for (const auto& row : sectionTable())
    {
        auto& section = addSection (row.patchPage ? patchPageView : panelPageView, row.title, row.colour);
        for (const auto& control : row.controls)
            if (control.kind == Kind::knob)
                addKnob (section, control.index, control.label, control.row);
            else
                addChoice (section, control.index, control.label, control.row);
        // True exactly once, right after "PATCH PANEL" at index 11 was added. Its menus, buttons
        // and list join the page after the section itself and so lie in front of it.
        if (sections.size() == 12) // the patch panel's own parts follow its section
        {
            fromMenu.setTextWhenNothingSelected ("From (an output)");
            toMenu.setTextWhenNothingSelected ("To (an input)");
            // Ids are the jack number plus one, because a ComboBox uses id 0 for "nothing
            // selected". connectChosenJacks takes the one off again.
            for (int jack : fromJacks)
                fromMenu.addItem (jackName (jack), jack + 1);
            for (int jack : toJacks)
                toMenu.addItem (jackName (jack), jack + 1);
            for (auto* child : std::initializer_list<juce::Component*> { &fromMenu, &toMenu, &connect, &removeAll, &cableViewport, &help })
                patchPageView.addAndMakeVisible (child);
            // The false leaves ownership with the editor: cableList is a member, and a viewport
            // that owned it would delete it a second time.
            cableViewport.setViewedComponent (&cableList, false);
            cableViewport.setScrollBarsShown (true, false);
            help.setJustificationType (juce::Justification::topLeft);
            help.setFont (juce::Font (13.5f, juce::Font::plain));
            help.setColour (juce::Label::textColourId, c (palette::dimText));
            help.setText ("Every voice has its own patch panel, so patches stay polyphonic. Patching an input replaces its "
                          "normal connection: TOTAL replaces the LFO on all three LFO Amount knobs, FREQ replaces Envelope 1 "
                          "(EG1) on the pitch, the HPF / LPF CUTOFF jacks replace Envelope 2 (EG2) on the filters. MG is the "
                          "original's name for the LFO. Trigger jacks work like the original's: they fire while pulled low. "
                          "The WHEEL jack sends -5..+5 V from the wheel below (CC 1).",
                          juce::dontSendNotification);
            connect.onClick = [this] { connectChosenJacks(); };
            removeAll.onClick = [this] { processor.clearCables(); };
        }
    }

    content.addAndMakeVisible (wheel);
    wheel.setSliderStyle (juce::Slider::LinearHorizontal);
    wheel.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    wheel.setRange (0.0, 1.0, 0.0);
    wheel.setValue (0.0, juce::dontSendNotification);
    wheel.setTooltip ("The control wheel: CC 1, and -5..+5 V at the WHEEL jack");
    // Stored at the start and end of a drag as well as on change, so touching the wheel without
    // moving it still hands its position to the processor.
    auto storeWheel = [this] { processor.screenWheel = (float) wheel.getValue(); };
    wheel.onValueChange = storeWheel;
    wheel.onDragStart = storeWheel;
    wheel.onDragEnd = storeWheel;

    content.addAndMakeVisible (wheelLabel);
    wheelLabel.setText ("WHEEL", juce::dontSendNotification);
    wheelLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    wheelLabel.setJustificationType (juce::Justification::centredRight);

    content.addAndMakeVisible (momentary);
    momentary.setTooltip ("The momentary switch (also the sustain pedal, CC 64)");
    // Any state other than buttonDown counts as released, so letting go and sliding off the button
    // both clear the flag.
    momentary.onStateChange = [this] { processor.screenSwitchDown = momentary.getState() == juce::Button::buttonDown; };

    // Captures the bare `this`, and the processor outlives its editor; the destructor has to clear
    // this callback.
    processor.onCablesChanged = [this] {
        refreshProgramList();
        refreshCableList();
    };

    refreshProgramList();
    refreshCableList();
    showPage (0);

    // Read before the limits go in: applying them resizes the editor, and
    // every resize stores its own scale.
    // A float, as it is stored: a window reopens at the size it was closed at.
    const float scale = processor.uiScale;
    setResizable (true, true);
    setResizeLimits (550, 360, 2200, 1440);
    // Ties both dimensions to the logical proportions, so the content fills the window without
    // empty bars.
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) logicalWidth / (double) logicalHeight);
    // Leads to resized(), which indexes all fifteen sections, so it has to come after the loop
    // that creates them.
    setSize ((int) (scale * (float) logicalWidth), (int) (scale * (float) logicalHeight));
    // Ten checks a second for cable changes, see timerCallback.
    startTimer (100);
}

// The links from outside are cut first: the processor's callback and the timer both lead back into
// this object. The look is a member and must be detached before it is destroyed. Resetting the
// chooser last drops a file dialog that may still be open.
Cinder20Editor::~Cinder20Editor()
{
    processor.onCablesChanged = nullptr;
    stopTimer();
    setLookAndFeel (nullptr);
    chooser.reset();
}

// The returned reference stays good while `sections` grows, since the vector moves the unique_ptrs
// and not the sections they own.
CnSection& Cinder20Editor::addSection (juce::Component& parent, const juce::String& title, juce::uint32 colour)
{
    sections.push_back (std::make_unique<CnSection> (title, colour));
    parent.addAndMakeVisible (*sections.back());
    return *sections.back();
}

// The section takes the knob for layout and display, while `controls` owns it. Moving the
// unique_ptr does not move the knob, so what the section was given remains valid.
void Cinder20Editor::addKnob (CnSection& section, int index, const juce::String& label, int row)
{
    auto knob = std::make_unique<CnKnob> (processor, index, label);
    if (const char* tip = tooltipFor (index))
        knob->slider.setTooltip (tip);
    section.addItem (*knob, row);
    section.addAndMakeVisible (*knob);
    controls.push_back (std::move (knob));
}

void Cinder20Editor::addChoice (CnSection& section, int index, const juce::String& label, int row)
{
    auto choice = std::make_unique<CnChoice> (processor, index, label);
    section.addItem (*choice, row);
    section.addAndMakeVisible (*choice);
    controls.push_back (std::move (choice));
}

void Cinder20Editor::paint (juce::Graphics& g) { g.fillAll (c (palette::background)); }

void Cinder20Editor::resized()
{
    // The smaller of the two ratios, so the whole content fits even when the window does not have
    // the logical proportions.
    const float s = std::min ((float) getHeight() / (float) logicalHeight, (float) getWidth() / (float) logicalWidth);
    // Written as a negated test so that NaN is refused along with zero and negative values;
    // otherwise uiScale would store a useless scale for the next window.
    if (! (s > 0.0f))
        return;
    // From here on, all bounds are in logical pixels and the transform does the scaling, which is
    // why the numbers below never involve `s`.
    content.setTransform (juce::AffineTransform::scale (s));
    processor.uiScale = s;

    panelPage.setBounds (12, 10, 96, 30);
    patchPage.setBounds (112, 10, 120, 30);
    previous.setBounds (248, 10, 32, 30);
    programMenu.setBounds (284, 10, 300, 30);
    next.setBounds (588, 10, 32, 30);
    load.setBounds (632, 10, 80, 30);
    save.setBounds (716, 10, 80, 30);
    init.setBounds (800, 10, 70, 30);
    effectsKept.setBounds (878, 10, 96, 30);
    hq.setBounds (1030, 10, 58, 30);
    // Both pages take the same rectangle, as showPage makes just one of them visible at a time.
    panelPageView.setBounds (8, 50, 1084, 606);
    patchPageView.setBounds (8, 50, 1084, 606);
    wheelLabel.setBounds (20, 668, 90, 36);
    wheel.setBounds (120, 668, 360, 36);
    momentary.setBounds (500, 670, 130, 32);

    // Three rows, 8 apart, fill the page height of 606: 186 + 8 = 194, 194 + 186 + 8 = 388, and
    // 388 + 218 = 606.
    layOutRow (sections, { { 0, 3 }, { 1, 3 }, { 2, 2 }, { 3, 4 } }, 0, 186, 1084);
    layOutRow (sections, { { 4, 4 }, { 5, 4 }, { 6, 2 }, { 7, 2 } }, 194, 186, 1084);
    layOutRow (sections, { { 8, 3 }, { 9, 5 }, { 10, 5 } }, 388, 218, 1084);
    // The patch panel takes the left 470 and, after a gap of 8, the other three stack in the
    // remaining 606. Their heights of 250, 140 and 200 with two gaps again add up to 606.
    sections[11]->setBounds (0, 0, 470, 606);
    sections[12]->setBounds (478, 0, 606, 250);
    sections[13]->setBounds (478, 258, 606, 140);
    sections[14]->setBounds (478, 406, 606, 200);

    // These are children of the page, not of the section. The positions fall inside the patch
    // panel because that section starts at the page's 0, 0.
    fromMenu.setBounds (14, 34, 212, 30);
    toMenu.setBounds (232, 34, 224, 30);
    connect.setBounds (14, 70, 212, 30);
    removeAll.setBounds (232, 70, 224, 30);
    cableViewport.setBounds (14, 110, 442, 374);
    help.setBounds (14, 488, 442, 112);
    // The list takes its width and minimum height from the viewport, so it has to be sized again
    // after the viewport.
    refreshCableList();
}

// Compares only the number of cables. A change that leaves the count as it was goes unnoticed here
// and depends on onCablesChanged.
void Cinder20Editor::timerCallback()
{
    const int count = (int) processor.getCables().size();
    if (count != lastCableCount)
    {
        lastCableCount = count;
        refreshCableList();
    }
}

// Rebuilds the menu without notifications; otherwise filling it could run onChange and switch the
// program in the middle of a refresh.
void Cinder20Editor::refreshProgramList()
{
    programMenu.clear (juce::dontSendNotification);
    for (size_t i = 0; i < processor.bank.size(); ++i)
        programMenu.addItem (juce::String ((int) i + 1) + "  " + processor.bank[i].name, (int) i + 1);
    const int current = processor.getCurrentProgram();
    // An item is selected only while the name in the bank slot still equals the name of the sound
    // in use. If they differ, the menu shows that name as plain text, so the display does not
    // claim a bank program that is not playing.
    if (current >= 0 && current < (int) processor.bank.size() && processor.bank[(size_t) current].name == processor.programName)
        programMenu.setSelectedItemIndex (current, juce::dontSendNotification);
    else
        programMenu.setText (processor.programName, juce::dontSendNotification);
    const auto effects = processor.getEffectsDescription();
    effectsKept.setVisible (effects.isNotEmpty());
    effectsKept.setTooltip ("Effects kept for .fxp / .fxb: " + effects);
}

void Cinder20Editor::refreshCableList()
{
    const int count = (int) processor.getCables().size();
    // Keeps the present x and y, which inside a viewport are the scroll position, so a refresh
    // does not jump to the top. With the viewport at 442 the list is 432 wide, leaving 10 for the
    // scroll bar, and it is never lower than the viewport itself.
    cableList.setBounds (cableList.getX(), cableList.getY(), std::max (100, cableViewport.getWidth() - 10),
                         std::max (cableViewport.getHeight(), CableList::rowHeight * count + 4));
    cableList.repaint();
    patchPage.setButtonText (count == 0 ? juce::String ("PATCH + MOD") : "PATCH + MOD (" + juce::String (count) + ")");
}

// Page 0 is the panel and page 1 the patch page. The two buttons are set without notification
// because they only mirror the choice made here.
void Cinder20Editor::showPage (int page)
{
    shownPage = page;
    panelPageView.setVisible (page == 0);
    patchPageView.setVisible (page == 1);
    panelPage.setToggleState (page == 0, juce::dontSendNotification);
    patchPage.setToggleState (page == 1, juce::dontSendNotification);
}

void Cinder20Editor::connectChosenJacks()
{
    const int from = fromMenu.getSelectedId(), to = toMenu.getSelectedId();
    // Id 0 is a menu without a selection. Letting it through would pass jack -1 to addCable.
    if (from == 0 || to == 0)
    {
        showWarning ("Pick an output and an input first.");
        return;
    }
    juce::String refusal;
    // When addCable refuses, it leaves its reason in `refusal` for the warning. On success nothing
    // is redrawn here; the list follows through onCablesChanged or the timer.
    if (! processor.addCable (from - 1, to - 1, refusal))
        showWarning (refusal);
}

// Uses the folder of the last file only if that file still exists, and the documents folder
// otherwise. The path is tested for being absolute first, because juce::File expects a full path.
juce::File Cinder20Editor::chooserStartLocation (const juce::String& lastPath)
{
    if (lastPath.isNotEmpty() && juce::File::isAbsolutePath (lastPath))
    {
        const juce::File last (lastPath);
        if (last.existsAsFile())
            return last.getParentDirectory();
    }
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void Cinder20Editor::openLoadChooser()
{
    // Kept in a member because the dialog runs after this function has returned and needs its
    // FileChooser alive. Opening another dialog replaces the previous one.
    chooser = std::make_unique<juce::FileChooser> ("Load an Cinder-20 preset or bank, or the original's .fxp / .fxb",
                                                   chooserStartLocation (processor.lastFilePath), "*.cinder20;*.fxp;*.fxb");
    // The window can be closed while the dialog is open. The SafePointer then turns null and the
    // callback does nothing.
    juce::Component::SafePointer<Cinder20Editor> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc) {
                              if (safe != nullptr)
                                  safe->loadChosenFile (fc.getResult());
                          });
}

void Cinder20Editor::loadChosenFile (const juce::File& file)
{
    // Only local files: a chooser's address could otherwise start a network read.
    if (file == juce::File())
        return;
    juce::String error;
    // A failure that leaves `error` empty is passed over without a message.
    if (loadCinder20File (processor, file, error))
    {
        refreshProgramList();
        refreshCableList();
    }
    else if (error.isNotEmpty())
        showWarning (error);
}

void Cinder20Editor::showSaveMenu()
{
    juce::PopupMenu menu;
    // The ids 1 to 4 are cast straight to Cinder20SaveKind, so they have to match the values of
    // that enum. Dismissing the menu gives 0, which the range test below filters out.
    menu.addItem (1, "Preset as Cinder-20 (.cinder20)");
    menu.addItem (2, "Bank as Cinder-20 (.cinder20)");
    menu.addSeparator();
    menu.addItem (3, "Preset for the original (.fxp)");
    menu.addItem (4, "Bank for the original (.fxb)");
    juce::Component::SafePointer<Cinder20Editor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&save), [safe] (int result) {
        if (safe != nullptr && result >= 1 && result <= 4)
            safe->openSaveChooser ((Cinder20SaveKind) result);
    });
}

void Cinder20Editor::openSaveChooser (Cinder20SaveKind kind)
{
    const auto extension = extensionFor (kind);
    const bool preset = kind == Cinder20SaveKind::preset || kind == Cinder20SaveKind::fxp;
    const auto start = chooserStartLocation (processor.lastFilePath);
    // The program or bank name may hold characters a file name cannot, so the suggestion goes
    // through createLegalFileName. The extension carries no dot of its own, which is why one is
    // added here and in the filter.
    chooser = std::make_unique<juce::FileChooser> (preset ? "Save the preset" : "Save the bank",
                                                   start.getChildFile (juce::File::createLegalFileName (defaultSaveName (processor, kind))
                                                                       + "." + extension),
                                                   "*." + extension);
    juce::Component::SafePointer<Cinder20Editor> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe, kind] (const juce::FileChooser& fc) {
                              if (safe != nullptr)
                                  safe->saveChosenFile (kind, fc.getResult());
                          });
}

void Cinder20Editor::saveChosenFile (Cinder20SaveKind kind, const juce::File& chosen,
                                     const brimvale::plugins::OverwriteQuestion& ask)
{
    // A cancelled dialog hands over an empty File and ends here without a message.
    if (chosen == juce::File())
        return;
    // The overwrite question may be answered after the editor has closed, so the inner callback
    // tests this pointer again and reaches the processor only through it.
    juce::Component::SafePointer<Cinder20Editor> safe (this);
    // A name that does not end in the kind's extension exactly gets it in
    // place of its own ("Set.txt" and "Set.FXB" saved as a bank are both
    // "Set.fxb"). The corrected name may be a file the dialog never warned
    // about; that one is asked about again.
    brimvale::plugins::completePresetFileChoice (
        chosen, extensionFor (kind),
        [safe, kind] (const juce::File& file) {
            if (safe == nullptr)
                return;
            // An empty string means the save worked. The program list is then refreshed so that
            // the menu and the effects button show the processor's present state.
            const auto error = saveCinder20File (safe->processor, kind, file);
            if (error.isNotEmpty())
                safe->showWarning (error);
            else
                safe->refreshProgramList();
        },
        ask, brimvale::plugins::ExtensionRule::replaceAlways);
}
} // namespace brvl_cinder20
