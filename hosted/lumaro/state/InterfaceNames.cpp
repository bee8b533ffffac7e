/*
 * Holds the fixed texts that the header declares, and one function that completes an oscillator
 * distortion label. The include does more than supply types: a const array at namespace scope has
 * internal linkage unless an extern declaration comes first, so without it other sources could not
 * link to the tables. Position carries the meaning in the label tables, and the function picks its
 * suffix by the same type index that selects the label. Nothing here changes at run time, and the
 * strings live as long as the program.
 */
#include "hosted/lumaro/state/InterfaceNames.h"

namespace brvl_lumaro
{
// The bound stands here and in the header, and the two must agree. Too many texts for a bound do
// not compile, but too few leave null pointers at the end, which a reader going by the count would
// reach.
const char* const skinSectionNames[30] = { "All", "Logo", "Header", "Overlays", "Oscillator", "Sample", "Sub", "Filter", "Envelope", "Lfo", "RandomLfo", "Voice", "Macro", "Keyboard", "All Effects", "Chorus", "Compressor", "Delay", "Distortion", "Equalizer", "Effects Filter", "Flanger", "Phaser", "Reverb", "Modulation Drag Drop", "Modulation Matrix", "Preset Browser", "Popup Browser", "Advanced", "Wavetable Editor" };
// Runs index for index beside rozoz::spectralMorphNames, which has the longer wording: entry 2 is
// "FORM SCALE" here and "Formant Scale" there. Insert or move entries in both.
const char* const spectralMorphLabels[17] = { "---", "VOXMIRE", "FORM SCALE", "HARM STRETCH", "INHARMONIC", "SMEAR", "RAND AMP", "LOW PASS", "HIGH PASS", "PHASE DISP", "SHEPARD TONE", "TIME SKEW", "DATA COMP", "FILTER", "FLANGER", "PHASER", "CONTRAST" };
// Same order as rozoz::oscillatorDistortionNames. Entries 7 and 8 read alike, as do 10 and 11,
// until oscillatorDistortionSuffix adds the oscillator number; moving any of them means changing
// the type numbers tested there.
const char* const oscillatorDistortionLabels[13] = { "---", "SYNC", "FORMANT", "QUANTIZE", "BEND", "SQUEEZE", "PULSE", "FM <- OSC", "FM <- OSC", "FM <- SAMPLE", "RM <- OSC", "RM <- OSC", "RM <- SAMPLE" };
const char* const tuningNames[5] = { "Default", "Just - 7 Limit", "Just - 5 Limit", "Pythagorean", "Custom" };
const char* const frequencyDisplayNames[2] = { "Semitones", "Hz" };
const char* const frequencyFilterStyleNames[4] = { "Low Pass", "Band Pass", "High Pass", "Comb" };
const char* const fileBlendStyleNames[4] = { "File Blend", "None", "Time", "Spectral" };
const char* const filePhaseStyleNames[3] = { "None", "Clear", "Voxmire" };
const char* const phaseModifierStyleNames[5] = { "Normal", "+Even/-Odd", "Harmonic", "Harm +Even/-Odd", "Clear" };
const char* const waveSourceInterpolationNames[5] = { "None", "Waveform Blend", "Spectral Blend", "Smooth Waveform Blend", "Smooth Spectral Blend" };
const char* const waveWindowShapeNames[5] = { "Raised Cos", "Half Sin", "Linear", "Square", "Wiggle" };
const char* const defaultSampleName[1] = { "White Noise" };
const char* const noDestinationName[1] = { "-" };
const char* const skinValueNames[44] = { "Body Rounding", "Label Height", "Label Background Height", "Label Rounding", "Label Offset", "Text Component Label Offset", "Rotary Option X Offset", "Rotary Option Y Offset", "Rotary Option Width", "Title Width", "Padding", "Large Padding", "Slider Width", "Text Component Height", "Text Component Offset", "Text Component Font Size", "Text Button Height", "Button Font Size", "Knob Arc Size", "Knob Arc Thickness", "Knob Body Size", "Knob Handle Length", "Knob Mod Amount Arc Size", "Knob Mod Amount Arc Thickness", "Knob Mod Meter Arc Size", "Knob Mod Meter Arc Thickness", "Knob Offset", "Knob Section Height", "Knob Shadow Width", "Knob Shadow Offset", "Modulation Button Width", "Modulation Font Size", "Widget Margin", "Widget Rounded Corner", "Widget Line Width", "Widget Line Boost", "Widget Fill Center", "Widget Fill Fade", "Widget Fill Boost", "Wavetable Horizontal Angle", "Wavetable Vertical Angle", "Wavetable Draw Width", "Wavetable Draw Height", "Wavetable Y Offset" };
const char* const skinColorNames[66] = { "Background", "Body", "Body Heading Background", "Heading Text", "Preset Text", "Body Text", "Border", "Label Background", "Label Connection", "Power Button On", "Power Button Off", "Overlay Screen", "Lighten Screen", "Shadow", "Popup Selector Background", "Popup Background", "Popup Border", "Text Component Background", "Text Component Text", "Rotary Arc", "Rotary Arc Disabled", "Rotary Arc Unselected", "Rotary Arc Unselected Disabled", "Rotary Hand", "Rotary Body", "Rotary Body Border", "Linear Slider", "Linear Slider Disabled", "Linear Slider Unselected", "Linear Slider Thumb", "Linear Slider Thumb Disabled", "Widget Center Line", "Widget Primary 1", "Widget Primary 2", "Widget Primary Disabled", "Widget Secondary 1", "Widget Secondary 2", "Widget Secondary Disabled", "Widget Accent 1", "Widget Accent 2", "Widget Background", "Modulation Meter", "Modulation Meter Left", "Modulation Meter Right", "Modulation Meter Control", "Modulation Button Selected", "Modulation Button Dragging", "Modulation Button Unselected", "Icon Selector Icon", "Icon Button Off", "Icon Button Off Hover", "Icon Button Off Pressed", "Icon Button On", "Icon Button On Hover", "Icon Button On Pressed", "UI Button", "UI Button Text", "UI Button Hover", "UI Button Press", "UI Action Button", "UI Action Button Hover", "UI Action Button Press", "Text Editor Background", "Text Editor Border", "Text Editor Caret", "Text Editor Selection" };
// Each row gives prefix, title and useLocalNames, the last being true just for the three
// oscillators and the three filters. The closing underscore belongs to the prefix: it keeps
// "osc_1_" from also matching a name that starts with "osc_10_".
const DestinationGroup modulationDestinationGroups[23] = { { "", "", false }, { "osc_1_", "Oscillator 1", true }, { "osc_2_", "Oscillator 2", true }, { "osc_3_", "Oscillator 3", true }, { "sample_", "Sample", false }, { "filter_1_", "Filter 1", true }, { "filter_2_", "Filter 2", true }, { "filter_fx_", "Filter FX", true }, { "", "", false }, { "lfo_", "LFOs", false }, { "random_", "Randoms", false }, { "env_", "Envelopes", false }, { "modulation_", "Mod Matrix", false }, { "", "", false }, { "chorus_", "Chorus", false }, { "compressor_", "Compressor", false }, { "delay_", "Delay", false }, { "distortion_", "Distortion", false }, { "phaser_", "Phaser", false }, { "flanger_", "Flanger", false }, { "reverb_", "Reverb", false }, { "delay_", "Delay", false }, { "eq_", "Equalizer", false } };

// An oscillator has two others to draw on, and the lower type of each pair names the
// lower-numbered one. Oscillator 0 gets " 2" and " 3", oscillator 1 gets " 1" and " 3", oscillator
// 2 gets " 1" and " 2". The leading space lets the result be appended straight to the label.
const char* oscillatorDistortionSuffix (int type, int oscillator)
{
    // First "OSC" entry of the FM pair (7) and of the RM pair (10).
    if (type == 7 || type == 10)
        return oscillator == 0 ? " 2" : " 1";
    // Second entry of each pair: oscillators 0 and 1 both have number 3 as their higher neighbour.
    if (type == 8 || type == 11)
        return oscillator <= 1 ? " 3" : " 2";
    // Types without a numbered partner, the "SAMPLE" ones included, get an empty text and not
    // null, so the result can be appended unchecked.
    return "";
}
} // namespace brvl_lumaro
