/*
 * Builds the controls with which a user picks a wave, edits a sample slot and hears a test note.
 * SampleControls loads its widgets from one slot of the processor's wave bank, and after that each
 * change writes all four settings back together. WaveList draws its rows straight from the bank
 * and stores the chosen row in an integer owned by its creator, then calls onSelect. Both keep a
 * reference to the processor, so it must outlive them, whereas the function returned by
 * startAudition copes with its removal.
 */
#include "hosted/gullwind/interface/GullwindWaveBankPage.h"

#include "hosted/gullwind/canvas/GullwindStageFrame.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/interface/GullwindLookAndFeel.h"
#include "hosted/gullwind/interface/GullwindWidgets.h"

#include <algorithm>

namespace brvl_gullwind::gwndui
{
void styleSampleKnob (juce::Slider& s)
{
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from the top, so the sweep goes from 216 degrees through the top to 144
    // degrees, 288 in all. The final true stops the knob at its ends instead of letting it wrap.
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    s.setMouseDragSensitivity (180);
}

// Combo ids are the stored index plus one, because JUCE reserves id 0 for no selection. Id 61
// becomes root 60, and an unselected box gives -1, which the clamp raises to 0.
gwnd::SampleSettings sampleSettingsOf (const juce::ComboBox& rootBox, const juce::ComboBox& loopBox,
                                       const juce::Slider& loopStart, const juce::Slider& crossfade)
{
    gwnd::SampleSettings settings;
    settings.root = std::clamp (rootBox.getSelectedId() - 1, 0, 127);
    settings.loop = std::clamp (loopBox.getSelectedId() - 1, 0, 1);
    // The knob works in percent and the setting in fractions: 25.0 is stored as 0.25.
    settings.loopStart = (float) (loopStart.getValue() * 0.01);
    settings.xfade = (float) crossfade.getValue();
    return settings;
}

//==============================================================================
SampleControls::SampleControls (GullwindAudioProcessor& p, int s) : processor (p), slot (juce::jlimit (0, 15, s))
{
    // The settings are copied so the widgets are filled from one fixed set of values, while the
    // record itself is only referenced and is read again below for the sample.
    const auto& record = processor.waveBank.getSlot (slot);
    const auto shown = record.settings;
    for (int n = 0; n < 128; ++n)
        rootKeyBox.addItem (noteName (n), n + 1);
    rootKeyBox.setSelectedId (shown.root + 1, juce::dontSendNotification);
    const auto& loopNames = gwnd::getLoopModeNames();
    for (int i = 0; i < loopNames.size(); ++i)
        loopBox.addItem (loopNames[i], i + 1);
    loopBox.setSelectedId (shown.loop + 1, juce::dontSendNotification);
    for (auto* knob : { &loopStartKnob, &crossfadeKnob })
    {
        styleSampleKnob (*knob);
        addAndMakeVisible (*knob);
    }
    // The range has to come before the value, since a slider limits its value to the current
    // range. A stored start outside 0.02 to 0.95 is shown at the nearer limit.
    loopStartKnob.setRange (2.0, 95.0, 0.1);
    loopStartKnob.setValue (shown.loopStart * 100.0, juce::dontSendNotification);
    crossfadeKnob.setRange (0.0, 500.0, 1.0);
    // Puts 80 ms at half travel, which gives short fades finer control than a linear 0 to 500
    // scale.
    crossfadeKnob.setSkewFactorFromMidPoint (80.0);
    crossfadeKnob.setValue (shown.xfade, juce::dontSendNotification);
    addAndMakeVisible (rootKeyBox);
    addAndMakeVisible (loopBox);
    // The handlers are attached only after the widgets hold the slot's values, so opening the
    // strip does not write anything back to the bank.
    rootKeyBox.onChange = [this] { applyToSlot(); };
    loopBox.onChange = [this] { applyToSlot(); };
    loopStartKnob.onValueChange = [this] { applyToSlot(); };
    crossfadeKnob.onValueChange = [this] { applyToSlot(); };
    // A slot without a sample leaves infoText empty. The fallback rate avoids dividing by zero;
    // 88200 samples at 44100 read "2.00 S  44.1 KHZ".
    if (record.sample != nullptr)
    {
        const auto& sample = *record.sample;
        const double rate = sample.sampleRate > 0.0 ? sample.sampleRate : 44100.0;
        infoText = sample.name.toUpperCase() + "\n" + juce::String ((double) sample.samples.size() / rate, 2) + " S  "
                   + juce::String (rate / 1000.0, 1) + " KHZ";
    }
    updateEnabled();
}

SampleControls::~SampleControls() = default;

void SampleControls::applyToSlot()
{
    processor.waveBank.setSampleSettings (slot, sampleSettingsOf (rootKeyBox, loopBox, loopStartKnob, crossfadeKnob));
    updateEnabled();
}

void SampleControls::updateEnabled()
{
    // Id 2 is loop mode 1, the one mode in which the loop start and crossfade can be edited.
    loopStartKnob.setEnabled (loopBox.getSelectedId() == 2);
    crossfadeKnob.setEnabled (loopStartKnob.isEnabled());
    // The knobs have no text boxes, so paint draws their values, and each change needs a repaint
    // to show the new number and dimming.
    repaint();
}

void SampleControls::resized()
{
    rootKeyBox.setBounds (0, 18, 84, 24);
    loopBox.setBounds (92, 18, 110, 24);
    loopStartKnob.setBounds (212, 12, 60, 40);
    crossfadeKnob.setBounds (282, 12, 60, 40);
}

void SampleControls::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (palette::accent));
    g.setFont (monoFont (9.5f, true));
    g.drawText ("ROOT KEY", 0, 0, 84, 14, juce::Justification::centredLeft, true);
    g.drawText ("LOOP", 92, 0, 110, 14, juce::Justification::centredLeft, true);
    g.drawText ("LOOP START", 202, 0, 80, 12, juce::Justification::centred, true);
    g.drawText ("CROSSFADE", 272, 0, 80, 12, juce::Justification::centred, true);
    g.setFont (monoFont (10.5f, true));
    const float glow = loopStartKnob.isEnabled() ? 1.0f : 0.4f;
    const juce::Colour text (palette::text);
    drawGlowText (g, juce::String (loopStartKnob.getValue(), 1) + " %", { 202.0f, 52.0f, 80.0f, 13.0f },
                  juce::Justification::centred, text, glow);
    drawGlowText (g, juce::String ((int) crossfadeKnob.getValue()) + " MS", { 272.0f, 52.0f, 80.0f, 13.0f },
                  juce::Justification::centred, text, glow);
    g.setColour (juce::Colour (palette::glow));
    g.setFont (monoFont (9.5f, true));
    // The info text takes what is left to the right of the controls; at a width of 356 or less it
    // gets no room rather than a negative width.
    g.drawFittedText (infoText, 356, 4, std::max (0, getWidth() - 356), 56, juce::Justification::topLeft, 3);
}

//==============================================================================
WaveList::WaveList (GullwindAudioProcessor& p, int& selected) : processor (p), selectedWave (&selected)
{
    // The list's model is this object, and selectedWave points at the creator's integer, which
    // must outlive the component. onSelect is still empty here, so selecting the initial row
    // cannot call the owner.
    list.setModel (this);
    list.setRowHeight (22);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);
    list.selectRow (*selectedWave);
}

// The list member is destroyed after this body, so it is detached first and cannot call a model
// that is already partly gone.
WaveList::~WaveList() { list.setModel (nullptr); }

int WaveList::getNumRows() { return gwnd::getWaveCount(); }

juce::String WaveList::rowText (int row) const
{
    return juce::String (row + 1).paddedLeft ('0', 2) + "  " + processor.waveBank.getWaveName (row).toUpperCase();
}

juce::String WaveList::rowTag (int row) const
{
    // Catalogue rows show their group. User rows look up the slot's kind on every call, so the tag
    // follows the slot's present content.
    if (! gwnd::isUserWaveIndex (row))
        return processor.waveBank.getWaveGroup (row).toUpperCase();
    const int kind = processor.waveBank.getSlot (gwnd::userSlotOfWave (row)).kind;
    return kind == gwnd::generatedWave ? "ROLLED" : kind == gwnd::sampleWave ? "SAMPLE" : "";
}

void WaveList::paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected)
{
    // A ListBox may ask for rows beyond the last one to fill its visible area, and those have no
    // wave to look up.
    if (! juce::isPositiveAndBelow (row, gwnd::getWaveCount()))
        return;
    if (selected)
    {
        // The cast picks the 0 to 255 overload of withAlpha instead of the fractional one; 0x38 is
        // about 22 percent opacity.
        g.setColour (juce::Colour (palette::glow).withAlpha ((juce::uint8) 0x38));
        g.fillRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 3.0f);
        g.setColour (juce::Colour (palette::text));
        g.fillRect (2, 4, 2, h - 8);
    }
    g.setFont (monoFont (11.5f, true));
    const bool user = gwnd::isUserWaveIndex (row);
    drawGlowText (g, rowText (row), { 8.0f, 0.0f, (float) std::max (0, w - 76), (float) h }, juce::Justification::centredLeft,
                  juce::Colour (user ? palette::glow : palette::text), selected ? 1.0f : 0.85f);
    g.setFont (monoFont (9.5f, false));
    g.setColour (juce::Colour (palette::accent));
    g.drawText (rowTag (row), w - 70, 0, 64, h, juce::Justification::centredRight, true);
}

void WaveList::selectedRowsChanged (int lastRowSelected)
{
    // A cleared selection arrives as -1 and is ignored, so the last chosen wave stays current. The
    // index is stored before onSelect runs, so the owner already reads the new one.
    if (lastRowSelected < 0)
        return;
    *selectedWave = lastRowSelected;
    if (onSelect)
        onSelect();
}

void WaveList::resized() { list.setBounds (getLocalBounds()); }

//==============================================================================
std::function<void()> startAudition (GullwindAudioProcessor& processor)
{
    // The note-off below must use the same channel 1 and note 60, or the key stays down.
    processor.keyboardState.noteOn (1, 60, 0.8f);
    // The card may be removed before the note ends; the weak reference
    // (read on the message thread only) then finds nothing to release.
    juce::WeakReference<GullwindAudioProcessor> weak (&processor);
    // The caller has to run this function to end the note; discarding it leaves the key held.
    return [weak] {
        if (auto* p = weak.get())
            p->keyboardState.noteOff (1, 60, 0.0f);
    };
}
} // namespace brvl_gullwind::gwndui
