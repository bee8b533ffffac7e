// Stormhold's built-in sounds and the sound generator's word and type lists.
// Written by tools/stormholdsounds/make_stormhold_sounds.py; edit the table there.

#include "hosted/stormhold/engine/FactorySounds.h"

namespace brvl_stormhold::stormhold
{
namespace factory
{
const std::vector<FactorySound>& builtInSounds()
{
    static const std::vector<FactorySound> list {
        { "Deep Current", "Bass", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 6;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.40625f); // Osc 1 Pitch
             knob (p, 9, 0.15f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.40625f); // Osc 2 Pitch
             knob (p, 16, 0.45f); // Osc 2 Amp
             p.filterType[0] = 1;
             knob (p, 33, 0.442192388f); // F1 cutoff
             knob (p, 35, 0.12f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.58f); // Env 1 Decay
             knob (p, 106, 0.25f); // Env 1 Decay Level
             knob (p, 122, 0.3f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.22f); // F1 cutoff: Env 1
             knob (p, 97, 0.02f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 0.85f); // Env 4 Decay Level
             knob (p, 125, 0.32f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.voiceMode = 1;
             p.trigger = 1;
             knob (p, 126, 0.18f); // Glide
             macroName (p, 0, "Cutoff");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 1, 8, 0.35f); // F1 cutoff: Macro 1
             macroName (p, 1, "Square");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 16, 0, 9, 0.5f); // Osc 2 Amp: Macro 2
         } },
        { "Rubber Keel", "Bass", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.40625f); // Osc 1 Pitch
             knob (p, 9, 0.8f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.3125f); // Osc 2 Pitch
             knob (p, 14, 0.0f); // Osc 2 Wt-Position
             knob (p, 16, 0.6f); // Osc 2 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.393649706f); // F1 cutoff
             knob (p, 35, 0.35f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.52f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.3f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.42f); // F1 cutoff: Env 1
             route (p, 33, 1, 17, 0.12f); // F1 cutoff: Velocity
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.62f); // Env 4 Decay
             knob (p, 109, 0.7f); // Env 4 Decay Level
             knob (p, 125, 0.3f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.insertType[0] = 6;
             p.insertPosition[0] = 3;
             knob (p, 40, 0.4f); // Insert 1 Knob 1
             knob (p, 41, 0.35f); // Insert 1 Knob 2
             macroName (p, 0, "Snap");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 102, 0, 8, -0.2f); // Env 1 Decay: Macro 1
             macroName (p, 1, "Drive");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 41, 0, 9, 0.5f); // Insert 1 Knob 2: Macro 2
         } },
        { "Acid Tide", "Bass", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.40625f); // Osc 1 Pitch
             knob (p, 9, 1.0f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.filterType[0] = 12;
             knob (p, 33, 0.419953146f); // F1 cutoff
             knob (p, 35, 0.72f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.55f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.3f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.34f); // F1 cutoff: Env 1
             route (p, 33, 1, 17, 0.2f); // F1 cutoff: Velocity
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 0.75f); // Env 4 Decay Level
             knob (p, 125, 0.28f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.voiceMode = 1;
             p.trigger = 1;
             knob (p, 126, 0.22f); // Glide
             p.fxType[0] = 15;
             knob (p, 44, 0.5f); // FX 1 Dry/Wet
             knob (p, 45, 0.45f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 13;
             knob (p, 48, 0.18f); // FX 2 Dry/Wet
             knob (p, 49, 0.5f); // FX 2 Knob 2
             knob (p, 50, 0.45f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             p.fxSync[1] = { 3, 16, 3, 16 };
             macroName (p, 0, "Cutoff");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 2, 8, 0.4f); // F1 cutoff: Macro 1
             macroName (p, 1, "Reso");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 35, 0, 9, 0.25f); // F1 Resonance: Macro 2
             macroName (p, 2, "Square");
             knob (p, 2, 0.0f); // Macro 3
             route (p, 9, 0, 10, -1.0f); // Osc 1 Wt-Position: Macro 3
             macroName (p, 3, "Decay");
             knob (p, 3, 0.0f); // Macro 4
             route (p, 102, 0, 11, 0.3f); // Env 1 Decay: Macro 4
         } },
        { "Growl Reef", "Bass", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 51;
             p.oscMode[0] = 4;
             p.oscOn[0] = true;
             knob (p, 8, 0.40625f); // Osc 1 Pitch
             knob (p, 9, 0.3f); // Osc 1 Wt-Position
             knob (p, 10, 0.35f); // Osc 1 Intensity
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.3125f); // Osc 2 Pitch
             knob (p, 16, 0.5f); // Osc 2 Amp
             p.filterType[0] = 1;
             knob (p, 33, 0.478449396f); // F1 cutoff
             knob (p, 35, 0.3f); // F1 Resonance
             setLfo (p, 0, 0.5f, 0, 3, 1.0f);
             knob (p, 74, 1.0f); // Mod 5 Sync
             p.syncNumerator[0] = 1;
             p.syncDenominator[0] = 4;
             route (p, 9, 0, 4, 0.3f); // Osc 1 Wt-Position: Mod 5
             route (p, 33, 0, 4, 0.18f); // F1 cutoff: Mod 5
             route (p, 10, 0, 4, 0.15f); // Osc 1 Intensity: Mod 5
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.15f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.voiceMode = 1;
             p.trigger = 1;
             knob (p, 126, 0.2f); // Glide
             p.insertType[0] = 7;
             knob (p, 40, 0.6f); // Insert 1 Knob 1
             knob (p, 41, 0.5f); // Insert 1 Knob 2
             macroName (p, 0, "Wobble");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 9, 1, 8, 0.4f); // Osc 1 Wt-Position: Macro 1
             macroName (p, 1, "Rate");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 58, 0, 9, 0.4f); // Mod 5 Rate: Macro 2
             macroName (p, 2, "Throat");
             knob (p, 2, 0.0f); // Macro 3
             route (p, 10, 1, 10, 0.4f); // Osc 1 Intensity: Macro 3
         } },
        { "Hull Reese", "Bass", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.4053125f); // Osc 1 Pitch
             knob (p, 9, 1.0f); // Osc 1 Wt-Position
             knob (p, 11, 0.9f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.4071875f); // Osc 2 Pitch
             knob (p, 14, 1.0f); // Osc 2 Wt-Position
             knob (p, 16, 0.9f); // Osc 2 Amp
             p.oscWavetable[2] = 6;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 18, 0.3125f); // Osc 3 Pitch
             knob (p, 21, 0.6f); // Osc 3 Amp
             p.filterType[0] = 1;
             knob (p, 33, 0.368495829f); // F1 cutoff
             knob (p, 35, 0.2f); // F1 Resonance
             setLfo (p, 0, 0.12f, 0, 0, 1.0f);
             route (p, 33, 0, 4, 0.08f); // F1 cutoff: Mod 5
             knob (p, 97, 0.03f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.3f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.voiceMode = 1;
             knob (p, 126, 0.2f); // Glide
             p.fxType[0] = 14;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.5f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             macroName (p, 0, "Cutoff");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 1, 8, 0.4f); // F1 cutoff: Macro 1
             macroName (p, 1, "Detune");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 8, 0, 9, -0.004f); // Osc 1 Pitch: Macro 2
             route (p, 13, 0, 9, 0.004f); // Osc 2 Pitch: Macro 2
         } },
        { "Sonar Sub", "Bass", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 6;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.3125f); // Osc 1 Pitch
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.393649706f); // F1 cutoff
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.42f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.3f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 8, 0, 0, 0.19f); // Osc 1 Pitch: Env 1
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.68f); // Env 4 Decay
             knob (p, 109, 0.0f); // Env 4 Decay Level
             knob (p, 125, 0.4f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.voiceMode = 1;
             macroName (p, 0, "Drop");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 8, 1, 8, 0.1f); // Osc 1 Pitch: Macro 1
             macroName (p, 1, "Length");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 105, 0, 9, 0.25f); // Env 4 Decay: Macro 2
         } },
        { "Cyan Saw", "Lead", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 1.0f); // Osc 1 Wt-Position
             knob (p, 11, 0.9f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.59375f); // Osc 2 Pitch
             knob (p, 14, 1.0f); // Osc 2 Wt-Position
             knob (p, 16, 0.35f); // Osc 2 Amp
             p.oscWavetable[2] = 2;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 18, 0.40625f); // Osc 3 Pitch
             knob (p, 21, 0.3f); // Osc 3 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.661456896f); // F1 cutoff
             knob (p, 35, 0.15f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.5f); // Env 1 Decay
             knob (p, 106, 0.3f); // Env 1 Decay Level
             knob (p, 122, 0.3f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.15f); // F1 cutoff: Env 1
             knob (p, 97, 0.02f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 0.9f); // Env 4 Decay Level
             knob (p, 125, 0.3f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.unison = 5;
             p.uniPitchOn = true;
             p.uniPanOn = true;
             knob (p, 129, 0.35f); // Unison Pitch Spread
             knob (p, 131, 0.85f); // Unison Pan Spread
             p.uniPitchRangeMax = 0.5f;
             knob (p, 128, 0.0f); // Vibrato Depth
             route (p, 128, 0, 18, 0.2f); // Vibrato Depth: Aftertouch
             p.fxType[0] = 13;
             knob (p, 44, 0.2f); // FX 1 Dry/Wet
             knob (p, 45, 0.45f); // FX 1 Knob 2
             knob (p, 46, 0.4f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxSync[0] = { 1, 8, 3, 16 };
             p.fxType[1] = 1;
             knob (p, 48, 0.2f); // FX 2 Dry/Wet
             knob (p, 49, 0.55f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Cutoff");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 1, 8, 0.3f); // F1 cutoff: Macro 1
             macroName (p, 1, "Width");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 129, 0, 9, 0.4f); // Unison Pitch Spread: Macro 2
             macroName (p, 2, "Echo");
             knob (p, 2, 0.0f); // Macro 3
             route (p, 44, 0, 10, 0.4f); // FX 1 Dry/Wet: Macro 3
         } },
        { "Signal Lamp", "Lead", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 1;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.25f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 16, 0.4f); // Osc 2 Amp
             p.filterType[0] = 1;
             knob (p, 33, 0.700688639f); // F1 cutoff
             knob (p, 35, 0.1f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.55f); // Env 1 Decay
             knob (p, 106, 0.2f); // Env 1 Decay Level
             knob (p, 122, 0.3f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 9, 0, 0, 0.45f); // Osc 1 Wt-Position: Env 1
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.2f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.voiceMode = 1;
             p.trigger = 1;
             knob (p, 126, 0.32f); // Glide
             knob (p, 127, 0.55f); // Vibrato Rate
             p.fxType[0] = 13;
             knob (p, 44, 0.22f); // FX 1 Dry/Wet
             knob (p, 45, 0.5f); // FX 1 Knob 2
             knob (p, 46, 0.45f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxSync[0] = { 1, 4, 3, 8 };
             macroName (p, 0, "Sync");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 9, 1, 8, 0.5f); // Osc 1 Wt-Position: Macro 1
             macroName (p, 1, "Cutoff");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 33, 0, 9, -0.35f); // F1 cutoff: Macro 2
             macroName (p, 2, "Glide");
             knob (p, 2, 0.0f); // Macro 3
             route (p, 126, 0, 10, 0.3f); // Glide: Macro 3
             macroName (p, 3, "Vibrato");
             knob (p, 3, 0.0f); // Macro 4
             route (p, 128, 0, 11, 0.25f); // Vibrato Depth: Macro 4
         } },
        { "Periscope", "Lead", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 0;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.3f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 0;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.50078125f); // Osc 2 Pitch
             knob (p, 14, 0.6f); // Osc 2 Wt-Position
             knob (p, 16, 0.7f); // Osc 2 Amp
             p.filterType[0] = 7;
             knob (p, 33, 0.552145956f); // F1 cutoff
             knob (p, 35, 0.35f); // F1 Resonance
             knob (p, 34, 0.6f); // F1 Bandwidth
             setLfo (p, 0, 0.3f, 3, 3, 1.0f);
             route (p, 9, 0, 4, 0.25f); // Osc 1 Wt-Position: Mod 5
             route (p, 14, 0, 4, -0.25f); // Osc 2 Wt-Position: Mod 5
             route (p, 33, 0, 16, 0.1f); // F1 cutoff: Key Tracking
             knob (p, 97, 0.03f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.25f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 7;
             knob (p, 44, 0.35f); // FX 1 Dry/Wet
             knob (p, 45, 0.4f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 2;
             knob (p, 48, 0.2f); // FX 2 Dry/Wet
             knob (p, 49, 0.5f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Pulse");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 9, 1, 8, 0.5f); // Osc 1 Wt-Position: Macro 1
             macroName (p, 1, "Focus");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 33, 1, 9, 0.3f); // F1 cutoff: Macro 2
         } },
        { "Glass Whistle", "Lead", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 6;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.59375f); // Osc 1 Pitch
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 6;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.6875f); // Osc 2 Pitch
             knob (p, 14, 0.5f); // Osc 2 Wt-Position
             knob (p, 16, 0.15f); // Osc 2 Amp
             p.noiseType = 0;
             knob (p, 24, 0.18f); // Noise Amp
             knob (p, 23, 0.85f); // Noise Color
             p.filterType[0] = 7;
             knob (p, 33, 0.600688639f); // F1 cutoff
             knob (p, 35, 0.5f); // F1 Resonance
             knob (p, 34, 0.3f); // F1 Bandwidth
             knob (p, 97, 0.25f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.3f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             knob (p, 127, 0.6f); // Vibrato Rate
             knob (p, 128, 0.06f); // Vibrato Depth
             p.voiceMode = 1;
             p.trigger = 1;
             knob (p, 126, 0.3f); // Glide
             p.fxType[0] = 1;
             knob (p, 44, 0.35f); // FX 1 Dry/Wet
             knob (p, 45, 0.7f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.6f); // FX 1 Knob 4
             macroName (p, 0, "Breath");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 24, 0, 8, 0.4f); // Noise Amp: Macro 1
             macroName (p, 1, "Vibrato");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 128, 0, 9, 0.2f); // Vibrato Depth: Macro 2
         } },
        { "Tidal Pad", "Pad", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.85f); // Osc 1 Wt-Position
             knob (p, 11, 0.8f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.500546875f); // Osc 2 Pitch
             knob (p, 14, 0.6f); // Osc 2 Wt-Position
             knob (p, 16, 0.8f); // Osc 2 Amp
             p.oscWavetable[2] = 6;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 18, 0.40625f); // Osc 3 Pitch
             knob (p, 19, 0.3f); // Osc 3 Wt-Position
             knob (p, 21, 0.5f); // Osc 3 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.542192388f); // F1 cutoff
             knob (p, 35, 0.1f); // F1 Resonance
             setLfo (p, 0, 0.1f, 0, 0, 1.0f);
             route (p, 33, 0, 4, 0.1f); // F1 cutoff: Mod 5
             setLfo (p, 1, 0.16f, 3, 3, 1.0f);
             route (p, 9, 0, 5, 0.15f); // Osc 1 Wt-Position: Mod 6
             route (p, 14, 0, 5, -0.2f); // Osc 2 Wt-Position: Mod 6
             knob (p, 97, 0.52f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 0.9f); // Env 4 Decay Level
             knob (p, 125, 0.52f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.unison = 3;
             p.uniPitchOn = true;
             p.uniPanOn = true;
             knob (p, 129, 0.3f); // Unison Pitch Spread
             knob (p, 131, 0.9f); // Unison Pan Spread
             p.uniPitchRangeMax = 0.4f;
             p.fxType[0] = 9;
             knob (p, 44, 0.45f); // FX 1 Dry/Wet
             knob (p, 45, 0.35f); // FX 1 Knob 2
             knob (p, 46, 0.55f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.4f); // FX 2 Dry/Wet
             knob (p, 49, 0.75f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Brightness");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 1, 8, 0.35f); // F1 cutoff: Macro 1
             macroName (p, 1, "Motion");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 63, 0, 9, -0.8f); // Mod 6 Amp: Macro 2
             macroName (p, 2, "Space");
             knob (p, 2, 0.0f); // Macro 3
             route (p, 48, 0, 10, 0.4f); // FX 2 Dry/Wet: Macro 3
             macroName (p, 3, "Attack");
             knob (p, 3, 0.0f); // Macro 4
             route (p, 97, 0, 11, -0.4f); // Env 4 Attack: Macro 4
         } },
        { "Kelp Choir", "Pad", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 51;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.2f); // Osc 1 Wt-Position
             knob (p, 11, 0.9f); // Osc 1 Amp
             p.oscWavetable[1] = 51;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.40625f); // Osc 2 Pitch
             knob (p, 14, 0.6f); // Osc 2 Wt-Position
             knob (p, 16, 0.7f); // Osc 2 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.631500868f); // F1 cutoff
             knob (p, 35, 0.05f); // F1 Resonance
             setLfo (p, 0, 0.14f, 3, 0, 1.0f);
             route (p, 9, 0, 4, 0.3f); // Osc 1 Wt-Position: Mod 5
             route (p, 14, 0, 4, -0.3f); // Osc 2 Wt-Position: Mod 5
             knob (p, 97, 0.48f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.5f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.unison = 2;
             p.uniPitchOn = true;
             p.uniPanOn = true;
             knob (p, 129, 0.2f); // Unison Pitch Spread
             knob (p, 131, 1.0f); // Unison Pan Spread
             p.uniPitchRangeMax = 0.3f;
             p.fxType[0] = 14;
             knob (p, 44, 0.4f); // FX 1 Dry/Wet
             knob (p, 45, 0.6f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.45f); // FX 2 Dry/Wet
             knob (p, 49, 0.8f); // FX 2 Knob 2
             knob (p, 50, 0.6f); // FX 2 Knob 3
             knob (p, 51, 0.45f); // FX 2 Knob 4
             macroName (p, 0, "Vowel");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 9, 1, 8, 0.6f); // Osc 1 Wt-Position: Macro 1
             route (p, 14, 1, 8, 0.4f); // Osc 2 Wt-Position: Macro 1
             macroName (p, 1, "Dark");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 33, 0, 9, -0.3f); // F1 cutoff: Macro 2
         } },
        { "Night Dive", "Pad", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 5;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.40625f); // Osc 1 Pitch
             knob (p, 9, 0.3f); // Osc 1 Wt-Position
             knob (p, 11, 0.9f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 14, 0.9f); // Osc 2 Wt-Position
             knob (p, 16, 0.5f); // Osc 2 Amp
             p.oscWavetable[2] = 6;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 18, 0.5546875f); // Osc 3 Pitch
             knob (p, 21, 0.25f); // Osc 3 Amp
             p.filterType[0] = 1;
             knob (p, 33, 0.399308059f); // F1 cutoff
             knob (p, 35, 0.25f); // F1 Resonance
             p.filterType[1] = 7;
             knob (p, 36, 0.578449396f); // F2 cutoff
             knob (p, 38, 0.3f); // F2 Resonance
             knob (p, 37, 0.4f); // F2 Bandwidth
             knob (p, 54, 0.7f); // Filter Mix
             setLfo (p, 0, 0.07f, 0, 0, 1.0f);
             route (p, 33, 0, 4, 0.14f); // F1 cutoff: Mod 5
             setLfo (p, 1, 0.11f, 3, 3, 1.0f);
             route (p, 36, 0, 5, 0.2f); // F2 cutoff: Mod 6
             knob (p, 97, 0.6f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.58f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 10;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.2f); // FX 1 Knob 2
             knob (p, 46, 0.6f); // FX 1 Knob 3
             knob (p, 47, 0.4f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.5f); // FX 2 Dry/Wet
             knob (p, 49, 0.85f); // FX 2 Knob 2
             knob (p, 50, 0.6f); // FX 2 Knob 3
             knob (p, 51, 0.35f); // FX 2 Knob 4
             macroName (p, 0, "Depth");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 1, 8, 0.3f); // F1 cutoff: Macro 1
             macroName (p, 1, "Shimmer");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 54, 0, 9, -0.5f); // Filter Mix: Macro 2
         } },
        { "Aurora", "Pad", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 16;
             p.oscMode[0] = 2;
             p.oscOn[0] = true;
             knob (p, 9, 0.2f); // Osc 1 Wt-Position
             knob (p, 10, 0.5f); // Osc 1 Intensity
             knob (p, 11, 0.85f); // Osc 1 Amp
             p.oscWavetable[1] = 16;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.59375f); // Osc 2 Pitch
             knob (p, 14, 0.5f); // Osc 2 Wt-Position
             knob (p, 16, 0.4f); // Osc 2 Amp
             p.oscWavetable[2] = 2;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 19, 0.9f); // Osc 3 Wt-Position
             knob (p, 21, 0.4f); // Osc 3 Amp
             p.filterType[0] = 4;
             knob (p, 33, 0.319953146f); // F1 cutoff
             knob (p, 35, 0.1f); // F1 Resonance
             setLfo (p, 0, 0.09f, 0, 3, 1.0f);
             route (p, 9, 0, 4, 0.35f); // Osc 1 Wt-Position: Mod 5
             route (p, 10, 0, 4, 0.2f); // Osc 1 Intensity: Mod 5
             route (p, 14, 0, 4, -0.3f); // Osc 2 Wt-Position: Mod 5
             knob (p, 97, 0.55f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.55f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.unison = 2;
             p.uniPitchOn = true;
             p.uniPanOn = true;
             knob (p, 129, 0.25f); // Unison Pitch Spread
             knob (p, 131, 1.0f); // Unison Pan Spread
             p.uniPitchRangeMax = 0.3f;
             p.fxType[0] = 14;
             knob (p, 44, 0.5f); // FX 1 Dry/Wet
             knob (p, 45, 0.7f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.45f); // FX 2 Dry/Wet
             knob (p, 49, 0.8f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.7f); // FX 2 Knob 4
             macroName (p, 0, "Stops");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 9, 1, 8, 0.6f); // Osc 1 Wt-Position: Macro 1
             macroName (p, 1, "Bend");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 10, 1, 9, 0.4f); // Osc 1 Intensity: Macro 2
         } },
        { "Droplet", "Pluck", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 5;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.5f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 6;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.59375f); // Osc 2 Pitch
             knob (p, 16, 0.3f); // Osc 2 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.552145956f); // F1 cutoff
             knob (p, 35, 0.25f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.55f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.4f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.4f); // F1 cutoff: Env 1
             route (p, 33, 1, 17, 0.15f); // F1 cutoff: Velocity
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 0.0f); // Env 4 Decay Level
             knob (p, 125, 0.5f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 13;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.5f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxSync[0] = { 1, 8, 3, 16 };
             p.fxType[1] = 1;
             knob (p, 48, 0.3f); // FX 2 Dry/Wet
             knob (p, 49, 0.7f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Tone");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 2, 8, 0.3f); // F1 cutoff: Macro 1
             macroName (p, 1, "Length");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 105, 0, 9, 0.3f); // Env 4 Decay: Macro 2
             route (p, 102, 0, 9, 0.3f); // Env 1 Decay: Macro 2
         } },
        { "Buoy Bells", "Pluck", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 6;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 6;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.6484375f); // Osc 2 Pitch
             knob (p, 16, 0.3f); // Osc 2 Amp
             knob (p, 28, 0.7421875f); // Mod Osc Pitch
             p.phaseModTarget = 1;
             knob (p, 30, 0.0f); // Mod Osc Phase
             p.filterType[0] = 0;
             knob (p, 33, 0.5f); // F1 cutoff
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.6f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.5f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 30, 0, 0, 0.4f); // Mod Osc Phase: Env 1
             route (p, 30, 1, 17, 0.2f); // Mod Osc Phase: Velocity
             knob (p, 103, 0.5f); // Env 2 Decay
             knob (p, 107, 0.0f); // Env 2 Decay Level
             knob (p, 123, 0.4f); // Env 2 Release
             knob (p, 99, 1.0f); // Env 2 Attack Level
             route (p, 16, 0, 1, 0.3f); // Osc 2 Amp: Env 2
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.72f); // Env 4 Decay
             knob (p, 109, 0.0f); // Env 4 Decay Level
             knob (p, 125, 0.62f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 7;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.3f); // FX 1 Knob 2
             knob (p, 46, 0.4f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.4f); // FX 2 Dry/Wet
             knob (p, 49, 0.8f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.6f); // FX 2 Knob 4
             macroName (p, 0, "Strike");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 30, 2, 8, 0.4f); // Mod Osc Phase: Macro 1
             macroName (p, 1, "Ratio");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 28, 0, 9, 0.094f); // Mod Osc Pitch: Macro 2
         } },
        { "Reef Keys", "Keys", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 5;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.2f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 6;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.59375f); // Osc 2 Pitch
             knob (p, 16, 0.2f); // Osc 2 Amp
             p.oscWavetable[2] = 6;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 18, 0.40625f); // Osc 3 Pitch
             knob (p, 21, 0.4f); // Osc 3 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.519953146f); // F1 cutoff
             knob (p, 35, 0.1f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.6f); // Env 1 Decay
             knob (p, 106, 0.1f); // Env 1 Decay Level
             knob (p, 122, 0.4f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.2f); // F1 cutoff: Env 1
             route (p, 33, 1, 17, 0.25f); // F1 cutoff: Velocity
             route (p, 9, 0, 17, 0.3f); // Osc 1 Wt-Position: Velocity
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.74f); // Env 4 Decay
             knob (p, 109, 0.0f); // Env 4 Decay Level
             knob (p, 125, 0.42f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             knob (p, 85, 0.6f); // Env 4 Velocity
             setLfo (p, 0, 0.55f, 0, 0, 1.0f);
             knob (p, 62, 0.0f); // Mod 5 Amp
             route (p, 56, 0, 4, 0.35f); // Pan: Mod 5
             p.fxType[0] = 7;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.3f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 2;
             knob (p, 48, 0.2f); // FX 2 Dry/Wet
             knob (p, 49, 0.5f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Bark");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 9, 1, 8, 0.5f); // Osc 1 Wt-Position: Macro 1
             macroName (p, 1, "Autopan");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 62, 0, 9, 1.0f); // Mod 5 Amp: Macro 2
         } },
        { "Comb Harp", "Pluck", [] (Patch& p) {
             p.oscOn = { false, false, false };
             knob (p, 23, 0.8f); // Noise Color
             knob (p, 24, 0.0f); // Noise Amp
             p.filterType[0] = 11;
             knob (p, 33, 0.5f); // F1 cutoff
             knob (p, 35, 0.93f); // F1 Resonance
             knob (p, 34, 0.35f); // F1 Bandwidth
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.3f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.2f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 24, 0, 0, 1.0f); // Noise Amp: Env 1
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.78f); // Env 4 Decay
             knob (p, 109, 0.0f); // Env 4 Decay Level
             knob (p, 125, 0.6f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 1;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.7f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.6f); // FX 1 Knob 4
             macroName (p, 0, "Damping");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 34, 0, 8, 0.4f); // F1 Bandwidth: Macro 1
             macroName (p, 1, "Pick");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 23, 0, 9, -0.4f); // Noise Color: Macro 2
         } },
        { "Stepper Shoal", "Sequence", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.40625f); // Osc 1 Pitch
             knob (p, 9, 0.9f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 14, 0.3f); // Osc 2 Wt-Position
             knob (p, 16, 0.5f); // Osc 2 Amp
             p.filterType[0] = 1;
             knob (p, 33, 0.319953146f); // F1 cutoff
             knob (p, 35, 0.4f); // F1 Resonance
             setStepper (p, 0, { 1.0f, 0.2f, 0.6f, 0.1f, 0.8f, 0.3f, 0.5f, 0.0f, 0.9f, 0.2f, 0.7f, 0.4f, 0.6f, 0.1f, 0.3f, 0.75f }, 0.0f);
             route (p, 33, 0, 4, 0.4f); // F1 cutoff: Mod 5
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.2f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 13;
             knob (p, 44, 0.25f); // FX 1 Dry/Wet
             knob (p, 45, 0.5f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxSync[0] = { 3, 16, 1, 8 };
             macroName (p, 0, "Depth");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 62, 0, 8, -0.8f); // Mod 5 Amp: Macro 1
             macroName (p, 1, "Cutoff");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 33, 1, 9, 0.3f); // F1 cutoff: Macro 2
             macroName (p, 2, "Glide");
             knob (p, 2, 0.0f); // Macro 3
             route (p, 66, 0, 10, 0.8f); // Mod 5 Morph: Macro 3
         } },
        { "Gate Runner", "Sequence", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 1.0f); // Osc 1 Wt-Position
             knob (p, 11, 0.8f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.500625f); // Osc 2 Pitch
             knob (p, 14, 1.0f); // Osc 2 Wt-Position
             knob (p, 16, 0.8f); // Osc 2 Amp
             p.oscWavetable[2] = 2;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 18, 0.40625f); // Osc 3 Pitch
             knob (p, 21, 0.4f); // Osc 3 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.619953146f); // F1 cutoff
             knob (p, 35, 0.15f); // F1 Resonance
             setStepper (p, 0, { 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f }, 0.15f);
             p.ampMods.slots[1] = { 4, 1.0f };
             knob (p, 97, 0.1f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.35f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.unison = 3;
             p.uniPitchOn = true;
             p.uniPanOn = true;
             knob (p, 129, 0.3f); // Unison Pitch Spread
             knob (p, 131, 0.9f); // Unison Pan Spread
             p.uniPitchRangeMax = 0.4f;
             p.fxType[0] = 9;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.5f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.3f); // FX 2 Dry/Wet
             knob (p, 49, 0.7f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Cutoff");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 0, 8, -0.4f); // F1 cutoff: Macro 1
             macroName (p, 1, "Soft Gate");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 66, 0, 9, 0.6f); // Mod 5 Morph: Macro 2
         } },
        { "Morse", "Sequence", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 5;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.6f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.561456896f); // F1 cutoff
             knob (p, 35, 0.2f); // F1 Resonance
             setStepper (p, 0, { 0.0f, 0.0f, 0.5833f, 0.0f, 1.0f, 0.5833f, 0.0f, 0.25f }, 0.0f);
             route (p, 8, 0, 4, 0.09375f); // Osc 1 Pitch: Mod 5
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.3f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.2f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.25f); // F1 cutoff: Env 1
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.2f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 13;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.5f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxSync[0] = { 3, 16, 3, 16 };
             macroName (p, 0, "Range");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 62, 0, 8, -1.0f); // Mod 5 Amp: Macro 1
             macroName (p, 1, "Tone");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 9, 0, 9, 0.4f); // Osc 1 Wt-Position: Macro 2
         } },
        { "Surf", "Effect", [] (Patch& p) {
             p.oscOn = { false, false, false };
             knob (p, 24, 1.0f); // Noise Amp
             knob (p, 23, 0.9f); // Noise Color
             p.filterType[0] = 7;
             knob (p, 33, 0.478449396f); // F1 cutoff
             knob (p, 35, 0.25f); // F1 Resonance
             knob (p, 34, 0.7f); // F1 Bandwidth
             setLfo (p, 0, 0.08f, 3, 0, 1.0f);
             route (p, 33, 0, 4, 0.25f); // F1 cutoff: Mod 5
             setLfo (p, 1, 0.05f, 0, 0, 1.0f);
             route (p, 56, 0, 5, 0.3f); // Pan: Mod 6
             knob (p, 97, 0.6f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.6f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[1] = 1;
             knob (p, 48, 0.4f); // FX 2 Dry/Wet
             knob (p, 49, 0.8f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Wash");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 1, 8, 0.4f); // F1 cutoff: Macro 1
             macroName (p, 1, "Swell");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 58, 0, 9, 0.4f); // Mod 5 Rate: Macro 2
         } },
        { "Pressure Drop", "Effect", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.40625f); // Osc 1 Pitch
             knob (p, 9, 1.0f); // Osc 1 Wt-Position
             knob (p, 11, 0.9f); // Osc 1 Amp
             p.filterType[0] = 1;
             knob (p, 33, 0.519953146f); // F1 cutoff
             knob (p, 35, 0.5f); // F1 Resonance
             p.feedbackTap = 1;
             knob (p, 26, 0.55f); // Feedback Amp
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.72f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.5f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.3f); // F1 cutoff: Env 1
             route (p, 41, 0, 0, 0.3f); // Insert 1 Knob 2: Env 1
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.75f); // Env 4 Decay
             knob (p, 109, 0.0f); // Env 4 Decay Level
             knob (p, 125, 0.5f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.insertType[0] = 2;
             p.insertPosition[0] = 6;
             knob (p, 40, 1.0f); // Insert 1 Knob 1
             knob (p, 41, 0.6f); // Insert 1 Knob 2
             macroName (p, 0, "Feedback");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 26, 0, 8, 0.35f); // Feedback Amp: Macro 1
             macroName (p, 1, "Rate");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 41, 1, 9, -0.4f); // Insert 1 Knob 2: Macro 2
         } },
        { "Depth Charge", "Effect", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 6;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 8, 0.40625f); // Osc 1 Pitch
             knob (p, 11, 1.0f); // Osc 1 Amp
             knob (p, 24, 0.0f); // Noise Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.442192388f); // F1 cutoff
             knob (p, 35, 0.2f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.55f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.5f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 8, 0, 0, 0.3f); // Osc 1 Pitch: Env 1
             route (p, 33, 0, 0, 0.3f); // F1 cutoff: Env 1
             knob (p, 95, 0.0f); // Env 2 Attack
             knob (p, 103, 0.3f); // Env 2 Decay
             knob (p, 107, 0.0f); // Env 2 Decay Level
             knob (p, 123, 0.3f); // Env 2 Release
             knob (p, 99, 1.0f); // Env 2 Attack Level
             route (p, 24, 0, 1, 0.6f); // Noise Amp: Env 2
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.74f); // Env 4 Decay
             knob (p, 109, 0.0f); // Env 4 Decay Level
             knob (p, 125, 0.55f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 16;
             knob (p, 44, 0.5f); // FX 1 Dry/Wet
             knob (p, 45, 0.6f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.35f); // FX 2 Dry/Wet
             knob (p, 49, 0.9f); // FX 2 Knob 2
             knob (p, 50, 0.6f); // FX 2 Knob 3
             knob (p, 51, 0.3f); // FX 2 Knob 4
             macroName (p, 0, "Depth");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 8, 1, 8, -0.1f); // Osc 1 Pitch: Macro 1
             macroName (p, 1, "Blast");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 24, 1, 9, 0.4f); // Noise Amp: Macro 2
         } },
        { "Radio Static", "Effect", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.5f); // Osc 1 Wt-Position
             knob (p, 11, 0.9f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.5546875f); // Osc 2 Pitch
             knob (p, 14, 0.9f); // Osc 2 Wt-Position
             knob (p, 16, 0.5f); // Osc 2 Amp
             p.filterType[0] = 7;
             knob (p, 33, 0.57020318f); // F1 cutoff
             knob (p, 35, 0.3f); // F1 Resonance
             knob (p, 34, 0.35f); // F1 Bandwidth
             setLfo (p, 0, 0.35f, 22, 2, 0.7f);
             route (p, 43, 0, 4, 0.06f); // Insert 2 Knob 2: Mod 5
             route (p, 33, 0, 4, 0.1f); // F1 cutoff: Mod 5
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.2f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.insertType[0] = 3;
             p.insertPosition[0] = 1;
             knob (p, 40, 0.8f); // Insert 1 Knob 1
             knob (p, 41, 0.55f); // Insert 1 Knob 2
             p.insertType[1] = 4;
             p.insertPosition[1] = 3;
             knob (p, 42, 0.6f); // Insert 2 Knob 1
             knob (p, 43, 0.42f); // Insert 2 Knob 2
             macroName (p, 0, "Crush");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 41, 0, 8, 0.4f); // Insert 1 Knob 2: Macro 1
             macroName (p, 1, "Drift");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 43, 1, 9, 0.3f); // Insert 2 Knob 2: Macro 2
         } },
        { "Harbor Stab", "Stab", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 2;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 1.0f); // Osc 1 Wt-Position
             knob (p, 11, 0.9f); // Osc 1 Amp
             p.oscWavetable[1] = 2;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 16, 0.4f); // Osc 2 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.478449396f); // F1 cutoff
             knob (p, 35, 0.2f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.55f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.42f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.38f); // F1 cutoff: Env 1
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 0.0f); // Env 4 Decay Level
             knob (p, 125, 0.42f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.unison = 3;
             p.uniPitchOn = true;
             p.uniPanOn = true;
             p.uniChordSpread = true;
             knob (p, 129, 0.292f); // Unison Pitch Spread
             knob (p, 131, 0.8f); // Unison Pan Spread
             p.uniPitchRangeMax = 24.0f;
             p.fxType[0] = 9;
             knob (p, 44, 0.3f); // FX 1 Dry/Wet
             knob (p, 45, 0.5f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.3f); // FX 2 Dry/Wet
             knob (p, 49, 0.6f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Cutoff");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 1, 8, 0.3f); // F1 cutoff: Macro 1
             macroName (p, 1, "Chord");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 129, 0, 9, 0.21f); // Unison Pitch Spread: Macro 2
         } },
        { "Drawbar Deck", "Organ", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 16;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 9, 0.45f); // Osc 1 Wt-Position
             knob (p, 11, 1.0f); // Osc 1 Amp
             p.oscWavetable[1] = 16;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.59375f); // Osc 2 Pitch
             knob (p, 14, 0.2f); // Osc 2 Wt-Position
             knob (p, 16, 0.3f); // Osc 2 Amp
             p.oscWavetable[2] = 6;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 18, 0.40625f); // Osc 3 Pitch
             knob (p, 21, 0.5f); // Osc 3 Amp
             p.filterType[0] = 2;
             knob (p, 33, 0.731500868f); // F1 cutoff
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.2f); // Env 1 Decay
             knob (p, 106, 0.0f); // Env 1 Decay Level
             knob (p, 122, 0.1f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 16, 0, 0, 0.35f); // Osc 2 Amp: Env 1
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.5f); // Env 4 Decay
             knob (p, 109, 1.0f); // Env 4 Decay Level
             knob (p, 125, 0.08f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 7;
             knob (p, 44, 0.5f); // FX 1 Dry/Wet
             knob (p, 45, 0.75f); // FX 1 Knob 2
             knob (p, 46, 0.45f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 15;
             knob (p, 48, 0.35f); // FX 2 Dry/Wet
             knob (p, 49, 0.4f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Drawbars");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 9, 0, 8, 0.55f); // Osc 1 Wt-Position: Macro 1
             macroName (p, 1, "Rotor");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 45, 0, 9, -0.5f); // FX 1 Knob 2: Macro 2
             macroName (p, 2, "Click");
             knob (p, 2, 0.0f); // Macro 3
             route (p, 16, 1, 10, 0.4f); // Osc 2 Amp: Macro 3
         } },
        { "Lighthouse", "Keys", [] (Patch& p) {
             p.oscOn = { false, false, false };
             p.oscWavetable[0] = 0;
             p.oscMode[0] = 0;
             p.oscOn[0] = true;
             knob (p, 11, 0.8f); // Osc 1 Amp
             p.oscWavetable[1] = 0;
             p.oscMode[1] = 0;
             p.oscOn[1] = true;
             knob (p, 13, 0.50046875f); // Osc 2 Pitch
             knob (p, 14, 0.55f); // Osc 2 Wt-Position
             knob (p, 16, 0.6f); // Osc 2 Amp
             p.oscWavetable[2] = 6;
             p.oscMode[2] = 0;
             p.oscOn[2] = true;
             knob (p, 18, 0.40625f); // Osc 3 Pitch
             knob (p, 21, 0.45f); // Osc 3 Amp
             p.filterType[0] = 1;
             knob (p, 33, 0.531500868f); // F1 cutoff
             knob (p, 35, 0.18f); // F1 Resonance
             knob (p, 94, 0.0f); // Env 1 Attack
             knob (p, 102, 0.5f); // Env 1 Decay
             knob (p, 106, 0.2f); // Env 1 Decay Level
             knob (p, 122, 0.4f); // Env 1 Release
             knob (p, 98, 1.0f); // Env 1 Attack Level
             route (p, 33, 0, 0, 0.25f); // F1 cutoff: Env 1
             route (p, 33, 1, 17, 0.15f); // F1 cutoff: Velocity
             setLfo (p, 0, 0.22f, 3, 3, 1.0f);
             route (p, 14, 0, 4, 0.2f); // Osc 2 Wt-Position: Mod 5
             knob (p, 97, 0.0f); // Env 4 Attack
             knob (p, 105, 0.6f); // Env 4 Decay
             knob (p, 109, 0.6f); // Env 4 Decay Level
             knob (p, 125, 0.4f); // Env 4 Release
             knob (p, 101, 1.0f); // Env 4 Attack Level
             p.fxType[0] = 9;
             knob (p, 44, 0.35f); // FX 1 Dry/Wet
             knob (p, 45, 0.5f); // FX 1 Knob 2
             knob (p, 46, 0.5f); // FX 1 Knob 3
             knob (p, 47, 0.5f); // FX 1 Knob 4
             p.fxType[1] = 1;
             knob (p, 48, 0.25f); // FX 2 Dry/Wet
             knob (p, 49, 0.6f); // FX 2 Knob 2
             knob (p, 50, 0.5f); // FX 2 Knob 3
             knob (p, 51, 0.5f); // FX 2 Knob 4
             macroName (p, 0, "Brass");
             knob (p, 0, 0.0f); // Macro 1
             route (p, 33, 2, 8, 0.3f); // F1 cutoff: Macro 1
             macroName (p, 1, "Pulse");
             knob (p, 1, 0.0f); // Macro 2
             route (p, 9, 0, 9, 0.5f); // Osc 1 Wt-Position: Macro 2
         } },
    };
    return list;
}

const std::vector<const char*>& adjectives()
{
    static const std::vector<const char*> words { "Deep", "Cold", "Salt", "Blue", "Glass", "Hollow", "Rust", "Night", "Static", "Tidal", "Chrome", "Murky", "Bright", "Low", "Neon", "Drift", "Iron", "Silver", "Sunken", "Foggy", "Electric", "Lunar", "Coral", "Brass", "Dusty", "Wired" };
    return words;
}

const std::vector<std::vector<const char*>>& nounLists()
{
    static const std::vector<std::vector<const char*>> lists {
        { "Hull", "Keel", "Trench", "Anchor", "Current", "Pressure", "Rumble", "Engine", "Floor", "Wake" },
        { "Beacon", "Signal", "Flare", "Siren", "Laser", "Whistle", "Ray", "Lamp", "Spark", "Arc" },
        { "Haze", "Tide", "Horizon", "Mist", "Shelf", "Lagoon", "Aurora", "Swell", "Dawn", "Cloud" },
        { "Keys", "Bells", "Drops", "Harp", "Chimes", "Tines", "Pluck", "Ripple", "Mallets", "Horns" },
        { "Sonar", "Riser", "Pulse", "Machine", "Grid", "Loop", "Shift", "Transmission", "Shoal", "Debris" },
        { "Chords", "Stab", "Echo Chord", "Dub", "Chord Haze", "Basement", "Spiral", "Fog Chord", "Pressure Chord", "Tape Chord" },
    };
    return lists;
}

const std::vector<std::vector<int>>& genreTypes()
{
    static const std::vector<std::vector<int>> lists {
        {  },
        { 4, 3, 3, 0, 10, 31 },
        { 5, 5, 0, 2, 29, 14 },
        { 29, 19, 23, 1, 25, 22 },
        { 6, 27, 1, 29, 30, 32 },
        { 9, 25, 28, 16, 27, 31 },
        { 2, 10, 11, 27, 29 },
        { 0, 12, 22, 14, 24, 26 },
        { 15, 17, 32, 24, 21, 14 },
        { 18, 3, 33, 30, 10 },
        { 8, 1, 16, 27, 26, 20 },
        { 34, 34, 34, 34, 14, 0 },
    };
    return lists;
}

const std::array<float, 12>& genreTempo()
{
    static const std::array<float, 12> bpm { 124.0f, 140.0f, 174.0f, 124.0f, 130.0f, 138.0f, 124.0f, 90.0f, 124.0f, 124.0f, 124.0f, 122.0f };
    return bpm;
}
} // namespace factory
} // namespace brvl_stormhold::stormhold
