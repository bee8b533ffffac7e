/*
 * Builds a wavetable oscillator and wires named controls and the module's own inputs to it. The
 * constructors only settle which frame store is used; init creates the SynthOscillator on that
 * store, makes the controls from a table and exposes the raw and levelled signals as outputs 0 and
 * 1. The oscillator pointer is null until init has run, so linkModulators has to come later.
 */
#include "hosted/lumaro/engine/OscillatorModule.h"

#include "hosted/lumaro/engine/SynthOscillator.h"
#include "hosted/lumaro/wavetable/Wavetable.h"

namespace brvl_lumaro::rozoz
{
// Makes a store of its own. Copies made by clone copy the shared pointer, not the frames, so a
// table rendered later is seen by all of them.
OscillatorModule::OscillatorModule (const std::string& p)
    : ProducerModule (kNumInputs, 2), prefix (p), wavetable (std::make_shared<Wavetable> (kWavetableFrames))
{
    // A fresh oscillator plays a saw until a wavetable model is rendered
    // into its store (the model itself stays out of the engine's link).
    wavetable->storeFrame (brvl_lumaro::PresetCycles::get (brvl_lumaro::PresetCycles::kRamp));
    wavetable->finishFrames (0.0f);
}

// Nothing is written to the frames here, so what plays is whatever the owner has put in the store.
OscillatorModule::OscillatorModule (const std::string& p, std::shared_ptr<Wavetable> sharedTable)
    : ProducerModule (kNumInputs, 2), prefix (p), wavetable (std::move (sharedTable))
{
}

void OscillatorModule::init()
{
    // The oscillator receives the shared pointer and so reads the same frames that getWavetable
    // hands out.
    oscillator = new SynthOscillator (wavetable);
    using S = SynthOscillator;
    // The kind decides how a control is made. kBase is a single Value; the others come from
    // makePolyControl, and the two audio kinds also pass it the module's reset input.
    enum Kind { kBase, kPoly, kPolyAudio, kPolyAudioSmoothed };
    // Each row joins a name suffix to an oscillator input: with the prefix "osc_1", "_level"
    // becomes "osc_1_level" and feeds kLevel. A further control of an existing kind needs only a
    // row here.
    const struct { const char* suffix; Kind kind; int input; } controls[] = {
        { "_midi_track", kBase, S::kMidiTrack },
        { "_smooth_interpolation", kBase, S::kSmoothInterpolation },
        { "_spectral_unison", kBase, S::kSpectralUnison },
        { "_stack_style", kBase, S::kStackStyle },
        { "_transpose_quantize", kBase, S::kTransposeQuantize },
        { "_wave_frame", kPoly, S::kWaveFrame },
        { "_transpose", kPolyAudio, S::kTranspose },
        { "_tune", kPolyAudio, S::kTune },
        { "_unison_voices", kPoly, S::kUnisonVoices },
        { "_unison_detune", kPoly, S::kUnisonDetune },
        { "_detune_power", kPoly, S::kDetunePower },
        { "_detune_range", kPoly, S::kDetuneRange },
        { "_level", kPolyAudioSmoothed, S::kLevel },
        { "_pan", kPoly, S::kPan },
        { "_phase", kPolyAudioSmoothed, S::kPhase },
        { "_distortion_phase", kPoly, S::kDistortionPhase },
        { "_random_phase", kPoly, S::kRandomPhase },
        { "_unison_blend", kPoly, S::kUnisonBlend },
        { "_stereo_spread", kPoly, S::kStereoSpread },
        { "_frame_spread", kPoly, S::kFrameSpread },
        { "_distortion_spread", kPoly, S::kDistortionSpread },
        { "_distortion_type", kBase, S::kDistortionType },
        { "_distortion_amount", kPoly, S::kDistortionAmount },
        { "_spectral_morph_spread", kPoly, S::kSpectralMorphSpread },
        { "_spectral_morph_type", kBase, S::kSpectralMorphType },
        { "_spectral_morph_amount", kPoly, S::kSpectralMorphAmount },
        { "_spectral_morph_phase", kPoly, S::kSpectralMorphPhase },
    };
    // These two feed no oscillator input and are therefore made outside the table. onControl is
    // inherited from a base class.
    makeControlValue (prefix + "_view_2d", false, false);
    onControl = makeControlValue (prefix + "_on", false, false);
    for (const auto& c : controls)
    {
        const std::string name = prefix + c.suffix;
        switch (c.kind)
        {
            case kBase:
            {
                Value* v = makeControlValue (name, false, false);
                oscillator->plug (v->output(), c.input);
                // Kept for getDistortionTypeControl, which returns null before init.
                if (c.input == S::kDistortionType)
                    distortionType = v;
                break;
            }
            case kPoly: oscillator->plug (makePolyControl (name, false, false), c.input); break;
            case kPolyAudio: oscillator->plug (makePolyControl (name, true, false, nullptr, input (kReset)), c.input); break;
            case kPolyAudioSmoothed: oscillator->plug (makePolyControl (name, true, true, nullptr, input (kReset)), c.input); break;
        }
    }
    // These inputs carry signals from outside the module, not named controls. The two enums are
    // separate, so the pairs are spelled out: kActive goes to kActiveVoices and kNoteSum to
    // kMidiNote.
    oscillator->replaceInput (input (kReset), S::kReset);
    oscillator->replaceInput (input (kRetrigger), S::kRetrigger);
    oscillator->replaceInput (input (kActive), S::kActiveVoices);
    oscillator->replaceInput (input (kNoteSum), S::kMidiNote);
    replaceOutput (oscillator->output (S::kRaw), 0);
    replaceOutput (oscillator->output (S::kLevelled), 1);
    addProcessor (oscillator);
    // Called last, when the controls, the oscillator and the outputs are in place.
    SynthModule::init();
}

// Slots 0 and 1 take the two oscillator signals and slot 2 the sample. The oscillator is used
// without a test, so init must have run.
void OscillatorModule::linkModulators (const Output* first, const Output* second, const Output* sample)
{
    oscillator->setModulatorSource (0, first);
    oscillator->setModulatorSource (1, second);
    oscillator->setModulatorSource (2, sample);
}

// The caller receives a raw pointer from new, with a frame store of its own and init still to be
// called.
ProducerModule* makeOscillatorModule (const std::string& prefix) { return new OscillatorModule (prefix); }
} // namespace brvl_lumaro::rozoz
