// Tesselwave's sound source on the canvas: the transwave oscillator (placed
// as A and B) and the scanner that gives every note its evolution.

#include "hosted/tesselwave/modules/TesselwaveStageModules.h"

#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "modules/fx/DelayLine.h"
#include "modules/spectral/SampleFileLoading.h"

#include <cmath>

namespace brvl_tesselwave
{
using brimvale::fxdsp::finiteOrZero;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Any phase or position, however far it went or whatever a cable brought,
// as a read position in [0, 1).
inline double unitOf (double x) noexcept { return std::isfinite (x) ? wrapUnit (x) : 0.0; }

// The Octave knob (0..4) as whole octaves -2..+2, rounded half away from zero
// without a library call per sample.
inline double roundedOctave (float knob) noexcept
{
    const double x = (double) knob - 2.0;
    // The cast to int cuts toward zero, so the half added in the direction of the sign does the
    // rounding: knob 3.4 gives 1.4, then 1.9, then +1; knob 1.5 gives -0.5, then -1.0, then -1.
    return (double) (int) (x + (x >= 0.0 ? 0.5 : -0.5));
}
} // namespace

ModuleInfo makeTesselwaveOscInfo()
{
    auto info = tesselwaveModuleInfo ("osc", "Transwave Osc", soundGeneration, 0);
    info.description = "One of Tesselwave's two transwave oscillators, with its own wavetable (Load WT, or the one the "
                       "plugin had - saved with the patch). Pos In picks the frame, Pitch In adds semitones. Osc A's "
                       "Link Out drives Osc B's Link In: B reads A's phase for its stereo pair and follows A's frame "
                       "jumps. Ring Out feeds the Mixer's ring modulator.";
    info.ports = { PortInfo::controlIn ("posIn", "Pos In"),     PortInfo::controlIn ("pitchIn", "Pitch In"),
                   PortInfo::audioIn ("linkIn", "Link In"),     PortInfo::controlIn ("offsetIn", "Offset In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::audioOut ("ringOut", "Ring Out"),  PortInfo::audioOut ("linkOut", "Link Out") };
    // The stored value is the index of the choice, one less than the number of voices: the default
    // 15 means 16 voices, and 0 is the single voice that glide needs. voiceLimit adds the one
    // back.
    auto voicesParam = ParamInfo::makeStepped ("voices", "Voices", tesselwaveVoiceChoices(), 15, 2);
    voicesParam.modulatable = false;
    // Up to the processor's own largest cycle, so a split table reloads at
    // the size it was cut with.
    ParamInfo cycle ("cycle", "Cycle", (float) minTableCycle, (float) maxTableCycle, 2048.0f, 3, {}, true, 1.0f);
    cycle.modulatable = false;
    // Octave is also kept as an index, so its default 2 is octave 0. roundedOctave takes the 2 off
    // again, and the two have to change together.
    info.params = { ParamInfo::makeChoice ("role", "Osc", { "A", "B" }, 0, 0, 1),
                    ParamInfo::makeStepped ("octave", "Octave", { "-2", "-1", "0", "+1", "+2" }, 2, 0),
                    ParamInfo ("detune", "Detune", -100.0f, 100.0f, 0.0f, 0, "ct"),
                    ParamInfo ("spread", "Spread", 0.0f, 50.0f, 0.0f, 0, "ct"),
                    ParamInfo ("uniDetune", "Uni Detune", 0.0f, 50.0f, 0.0f, 0, "ct"),
                    ParamInfo ("grit", "Grit", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("bitCrush", "Bits", 4.0f, 16.0f, 16.0f, 1),
                    ParamInfo ("stereoWidth", "Width", 0.0f, 1.0f, 0.5f, 1),
                    ParamInfo ("stereoPhase", "B Phase", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("wtSmooth", "Smooth", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("jumpProb", "Jump", 0.0f, 1.0f, 0.0f, 2),
                    ParamInfo::makeChoice ("frameInterp", "Interp", { "Off", "On" }, 1, 2, 1),
                    ParamInfo ("glide", "Glide", 0.0f, 4.0f, 0.0f, 2, "s", true),
                    voicesParam,
                    cycle,
                    ParamInfo::makeButton ("loadWT", "Load WT", 3, 2) };
    return info;
}

ModuleInfo makeTesselwaveScannerInfo()
{
    auto info = tesselwaveModuleInfo ("scanner", "Scanner", utilities, 2);
    info.description = "Tesselwave's evolution: one scan position per note running through the two drawn curves (A and "
                       "B) at Evo Time, in the chosen scan style, plus the evo and position LFOs, keytrack, velocity, "
                       "frame snap and the transwave envelope (TW Env In). Pos A and Pos B are the oscillators' frame "
                       "positions.";
    // processVoice addresses these by plain number: in[0] is TW Env In and out[0] to out[3] are
    // the four outputs in this order. Moving a port here means renumbering it there.
    info.ports = { PortInfo::controlIn ("twIn", "TW Env In"), PortInfo::controlOut ("posA", "Pos A"),
                   PortInfo::controlOut ("posB", "Pos B"),    PortInfo::controlOut ("twMod", "TW Mod"),
                   PortInfo::controlOut ("offsetOut", "Offset Out") };
    const juce::StringArray offOn { "Off", "On" };
    info.params = { ParamInfo ("evoTime", "Evo Time", 0.1f, 100.0f, 4.0f, 0, "s", true),
                    ParamInfo::makeChoice ("scanStyle", "Scan",
                                           { "Forward", "Fwd Stay", "Back & Forth", "Bwd Stay", "Backward" }, 0, 0, 2),
                    ParamInfo ("evoTimeB", "Time B", 0.1f, 100.0f, 4.0f, 0, "s", true),
                    ParamInfo ("evoBPhaseOff", "B Offset", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo ("evoLFORate", "Evo LFO", 0.01f, 20.0f, 0.3f, 1, "Hz", true),
                    ParamInfo ("evoLFODepth", "Evo Depth", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("posLFORate", "Pos LFO", 0.01f, 20.0f, 0.5f, 1, "Hz", true),
                    ParamInfo ("posLFODepth", "Pos Depth", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("keytrack", "Keytrack", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("frameSnap", "Snap", 0.0f, 1.0f, 0.0f, 2),
                    ParamInfo ("twAmt", "TW Amt", -1.0f, 1.0f, 0.0f, 2),
                    ParamInfo ("twVelAmt", "TW Vel", 0.0f, 1.0f, 0.0f, 2),
                    ParamInfo::makeChoice ("velToFrame", "Vel>Frame", offOn, 0, 2, 1),
                    ParamInfo::makeChoice ("evoStepped", "Step A", offOn, 0, 3, 1),
                    ParamInfo::makeChoice ("evoSteppedB", "Step B", offOn, 0, 3, 1),
                    ParamInfo::makeChoice ("evoPhaseCarry", "Carry", offOn, 0, 3, 1),
                    ParamInfo::makeChoice ("evoRestart", "Restart", offOn, 0, 3, 1) };
    return info;
}

//==============================================================================
void TesselwaveOscModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    sampleSeconds = 1.0 / newSampleRate;
    limiter.reset();
}

// A table published by loadTable waits until this call takes it over. processVoice reads only the
// pointer kept here, so the voices of one block play from the same table and none changes in the
// middle of a block.
void TesselwaveOscModule::beginBlock()
{
    tables.takeOver();
    playing = tables.getCurrent();
}

int TesselwaveOscModule::voiceLimit() const noexcept
{
    return juce::jlimit (1, maxVoices, (int) getParamValue (pVoices) + 1);
}

// Starts the voice at the beginning of the cycle with no frame jump left over from its last note,
// then settles whether the pitch glides. The limiter hears of the voice count at note events only,
// so a turned Voices knob takes effect at the next note on, note off or reset.
void TesselwaveOscModule::noteOn (int voice, int note, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    auto& v = voices[voice];
    v.note = note;
    v.phase = 0.0;
    v.jumpOffset = 0.0f;
    v.target = noteToFrequency ((double) note);
    const int limit = voiceLimit();
    // Glide needs a single voice, an earlier note to come from and a time above a millisecond. The
    // very first note has no predecessor and starts right on its pitch.
    if (limit == 1 && lastNoteFrequency > 0.0 && getParamValue (pGlide) > 0.001f)
    {
        v.glideStart = lastNoteFrequency;
        v.glideProgress = 0.0f;
    }
    else
    {
        // Progress 1 marks a finished glide, which makes processVoice use the target frequency
        // directly.
        v.glideStart = v.target;
        v.glideProgress = 1.0f;
    }
    // Kept for polyphonic notes too, so that switching to one voice later has a pitch to glide
    // from. It holds the note's target, not the point a running glide had reached.
    lastNoteFrequency = v.target;
    limiter.noteOn (voice);
    limiter.setVoiceCount (limit);
}

void TesselwaveOscModule::noteOff (int voice)
{
    if (voice < 0 || voice >= maxVoices || ! limiter.isHeld (voice))
        return;
    limiter.noteOff (voice);
    limiter.setVoiceCount (voiceLimit());
}

void TesselwaveOscModule::resetVoice (int voice)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    limiter.resetVoice (voice);
    limiter.restoreGain (voice);
    limiter.setVoiceCount (voiceLimit());
}

// Renders one sample of one voice: pitch to phase step, phase to two read points, position to a
// frame, then both reads mixed to stereo. Oscillators A and B share this code and differ by role
// in spread direction, frame jumps and where the second read point comes from.
void TesselwaveOscModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    auto& v = voices[voice];
    const bool isA = getParamValue (pRole) < 0.5f;
    const bool linked = inputConnected[linkIn];

    double f = v.target;
    const float glide = getParamValue (pGlide);
    if (v.glideProgress < 1.0f && glide > 0.001f)
    {
        // Progress grows by the share of the glide time that one sample covers, so a 1 s glide at
        // 48 kHz takes 48000 samples. Glide is read afresh each time, and turning it during a
        // glide changes the speed of what remains.
        v.glideProgress = std::min (1.0f, v.glideProgress + (float) sampleSeconds / glide);
        // Interpolating logarithms makes the glide even in pitch: halfway from 220 Hz to 880 Hz is
        // 440 Hz, not 550. The floor of 1 Hz keeps the logarithm away from zero.
        const double s = std::max (v.glideStart, 1.0), t = std::max (v.target, 1.0);
        f = std::exp (std::log (s) + (std::log (t) - std::log (s)) * v.glideProgress);
    }

    // A fixed scramble of the note number, so a given note has the same Uni Detune each time it is
    // played. The mask keeps 31 bits and the division by 2^31 brings r into [0, 1). Note 60 gives
    // r of about 0.519, which at 50 ct is a shift of about +1.9 ct.
    const std::uint32_t hashed = ((std::uint32_t) v.note * 1664525u + 1013904223u) & 0x7FFFFFFFu;
    const double r = (double) hashed / 2147483648.0;
    const double semitones = (double) finiteOrZero (in[pitchIn].left);
    // The knobs' part of the ratio changes rarely: it is raised to a power
    // only when it moved, and the pitch input only when it carries anything.
    const double octaves = (double) getParamValue (pDetune) / 1200.0
                           + (double) getParamValue (pUniDetune) * (2.0 * r - 1.0) / 1200.0
                           + (double) getParamValue (pSpread) * (isA ? -1.0 : 1.0) / 2400.0
                           + roundedOctave (getParamValue (pOctave));
    if (octaves != v.ratioOctaves)
    {
        v.ratioOctaves = octaves;
        v.knobRatio = std::exp2 (octaves);
    }
    const double ratio = semitones != 0.0 ? v.knobRatio * std::exp2 (semitones / 12.0) : v.knobRatio;
    // A pitch far below hearing gives a step of 0 (and 0 x infinity none).
    const double step = f * ratio * sampleSeconds;
    // Written as a comparison because NaN fails it and becomes 0. An infinite step passes, but
    // then reaches the wrap below, where unitOf turns it into phase 0.
    const double increment = step >= 0.0 ? step : 0.0;

    const double p = finiteOrZero (in[posIn].left);
    v.phase += increment;
    if (v.phase >= 1.0)
    {
        // Wrapped whole, not by one turn: a step past a whole cycle (a pitch
        // above the sample rate) would otherwise leave the phase growing.
        v.phase = unitOf (v.phase);
        const float jump = getParamValue (pJump);
        // Drawn once per wrap of the phase, so higher notes get more chances to jump. Taking p off
        // makes the drawn value the position itself: a draw of 0.7 with Pos In at 0.2 stores 0.5,
        // and 0.5 + 0.2 lands on 0.7. The offset then stays until the next jump or note, so the
        // frame still moves with Pos In.
        if (isA && jump > 0.0f && jump * 0.5f > jumps.next())
            v.jumpOffset = (float) ((double) jumps.next() - p);
    }

    // The link carries A's phase on the left and its jump offset on the right. An unlinked B falls
    // back to its own offset, which noteOn clears and only role A ever changes.
    const double j = isA ? (double) v.jumpOffset : (linked ? (double) finiteOrZero (in[linkIn].right) : (double) v.jumpOffset);
    // Only a position that left 0..1 is wrapped: the end of a "Fwd Stay"
    // scan or a curve's top point (exactly 1) plays the last frame, as the
    // card's own voices do, not the first.
    const double target = j + p + (double) finiteOrZero (in[offsetIn].left);
    const double pos = target >= 0.0 && target <= 1.0 ? target : unitOf (target);

    const auto* table = playing;
    double phi = v.phase;
    const float grit = getParamValue (pGrit);
    if (grit > 0.0f && table != nullptr)
    {
        // Grit holds the phase on a coarse grid, with the cube making the upper half of the knob
        // much coarser: 0.5 leaves an eighth, or 256 steps of a 2048 sample cycle. At least 6
        // steps remain at full grit, which also keeps the division below away from zero.
        const float k = std::pow (1.0f - grit, 3.0f);
        const double steps = (double) std::max (6, (int) (k * (float) std::max (6, table->cycleSize)));
        phi = std::floor (phi * steps) / steps;
    }
    phi = unitOf (phi);
    // B Phase shifts the second read point against the first, which is where the stereo difference
    // of an unlinked oscillator comes from. At 0 both read the same spot and the sound is mono.
    const double phi2 = unitOf ((double) getParamValue (pStereoPhase) + phi);
    const double read1 = isA ? phi : phi2;
    // With a link, B pairs its own shifted phase with A's. The incoming phase was narrowed to
    // float, which can round a value just under 1 up to 1, so it is wrapped again.
    const double read2 = isA ? phi2 : (linked ? unitOf (in[linkIn].left) : phi);

    float left = 0.0f, right = 0.0f, ringLeft, ringRight;
    // A loaded buffer shorter than one cycle yields a table of no frames, so the pointer alone is
    // not enough to test.
    if (table != nullptr && table->numFrames > 0)
    {
        // Scaling by the last index makes position 1 the last frame exactly: with 64 frames, 0.5
        // reads at 31.5. A table with one frame stays at 0 wherever the position goes.
        const float q = (float) ((double) (table->numFrames - 1) * pos);
        const bool interpolate = getParamValue (pInterp) >= 0.5f;
        const float smooth = getParamValue (pSmooth), bits = getParamValue (pBitCrush);
        const float w1 = bitCrush (readWavetable (table, q, read1, interpolate, smooth), bits);
        const float w2 = bitCrush (readWavetable (table, q, read2, interpolate, smooth), bits);
        // Width scales only the difference of the two reads. At 1, left is w1 and right is w2; at
        // 0 both are their average. Reads of 0.8 and 0.2 at width 0.5 give 0.65 and 0.35.
        const float mid = (w1 + w2) * 0.5f, side = (w1 - w2) * 0.5f * getParamValue (pWidth);
        left = ringLeft = mid + side;
        right = ringRight = mid - side;
    }
    else
    {
        // With no frames to read, Audio Out stays silent, yet Ring Out still carries a sine at the
        // first read point for the ring modulator.
        ringLeft = ringRight = (float) std::sin (twoPi * read1);
    }

    const float g = limiter.gain (voice, sampleRate);
    out[audioOut] = { g * left, g * right };
    out[ringOut] = { g * ringLeft, g * ringRight };
    // Not scaled by the limiter's gain, as these are a phase and an offset rather than sound: a
    // faded phase would make B read the wrong place. The phase goes out after grit, so a linked B
    // follows A's steps as well.
    out[linkOut] = { (float) phi, v.jumpOffset };
}

namespace
{
juce::String samplesText (juce::int64 samples) { return juce::String (samples) + " samples"; }
} // namespace

// Cuts the first channel into whole frames, publishes them for playing and keeps the same samples
// for saving. An empty buffer returns false before anything is touched, so the table in use stays.
bool TesselwaveOscModule::loadTable (const juce::AudioBuffer<float>& buffer, int cycle)
{
    const int length = std::min (buffer.getNumSamples(), maxTableSamples);
    if (buffer.getNumChannels() < 1 || length < 1)
        return false;
    if (length < buffer.getNumSamples())
        ::StateNoteScope::note ("has a wavetable of " + samplesText (buffer.getNumSamples())
                                        + "; the table keeps the first " + samplesText (length)
                                        + " and the rest was left out.");
    const int c = cycle < minTableCycle + 1 ? minTableCycle : std::min (cycle, maxTableCycle);
    // Whole division: samples after the last full cycle are dropped, so 5000 samples at a cycle of
    // 2048 give 2 frames and leave out 904. Fewer samples than one cycle give 0 frames.
    const int frameCount = length / c;

    auto table = std::make_shared<WavetableFrames>();
    table->cycleSize = c;
    table->numFrames = frameCount;
    // At least one sample long, so that a table without frames still has a buffer to hand on.
    auto stored = std::make_shared<juce::AudioBuffer<float>> (1, std::max (1, frameCount * c));
    stored->clear();
    const bool silent = buffer.hasBeenCleared();
    const float* source = buffer.getReadPointer (0);
    table->frames.resize ((size_t) frameCount);
    for (int i = 0; i < frameCount; ++i)
    {
        auto& frame = table->frames[(size_t) i];
        frame.assign ((size_t) c, 0.0f);
        if (! silent)
            for (int k = 0; k < c; ++k)
                frame[(size_t) k] = finiteOrZero (source[i * c + k]);
        // Copied from the frame rather than the source, so the saved table has the same replaced
        // NaN and infinite samples as the one that plays.
        stored->copyFrom (0, i * c, frame.data(), c);
    }
    tables.publish (std::move (table));
    // The base class has to be named: this class's own setEmbeddedSample calls loadTable, and an
    // unqualified call would go round without end. That override ignores the rate given here,
    // since pitch comes from the note and the cycle is one turn of the phase.
    SynthModule::setEmbeddedSample (std::move (stored), 48000.0);
    return true;
}

bool TesselwaveOscModule::hasEmbeddedSample() const
{
    return tables.getPending() != nullptr;
}

// The buffer carries no frame size, so it is cut by the Cycle setting. Cycle must therefore hold
// its final value before a sample arrives, or the frames fall in the wrong places.
void TesselwaveOscModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double)
{
    if (sample != nullptr)
        loadTable (*sample, (int) getKnobValue ("cycle"));
}

// Returns what the user should be told, or an empty string when there is nothing to say.
juce::String TesselwaveOscModule::loadWavetableFile (const juce::File& file)
{
    brimvale::SampleDecodeLimits limits;
    // Length in seconds does not matter for a wavetable; the bound is the number of samples. One
    // channel is enough because loadTable reads only the first.
    limits.maxSeconds = std::numeric_limits<double>::infinity();
    limits.maxChannels = 1;
    limits.maxFrames = maxTableSamples;
    // A file that cannot be read leaves the table as it was, without a word;
    // only the table's own bound is told, when it left part of a file out.
    const auto load = brimvale::loadSampleFileWithin (*this, file, limits);
    if (load.error.isNotEmpty() || ! load.truncated)
        return {};
    return "The file holds " + samplesText (load.framesInFile) + "; the table keeps the first "
           + samplesText (load.framesKept) + " and the rest was left out.";
}

void TesselwaveOscModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "loadWT")
        brimvale::openSampleFileChooser (*this, "Load a wavetable", "*.wav;*.aif;*.aiff;*.flac",
                                         [] (brimvale::SynthModule& m, const juce::File& file) {
                                             // The chooser hands back the base type, so the module
                                             // has to be recognised again before its own loader
                                             // can be called.
                                             auto* osc = dynamic_cast<TesselwaveOscModule*> (&m);
                                             if (osc == nullptr)
                                                 return;
                                             const auto told = osc->loadWavetableFile (file);
                                             if (told.isNotEmpty())
                                                 juce::AlertWindow::showMessageBoxAsync (
                                                     juce::MessageBoxIconType::WarningIcon,
                                                     m.info != nullptr ? m.info->name : juce::String ("Load WT"),
                                                     told);
                                         });
}

//==============================================================================
TesselwaveScannerModule::TesselwaveScannerModule()
{
    // Both curves start as a straight line from 0 to 1, so an undrawn curve passes the scan
    // position on unchanged.
    for (int i = 0; i < numCurvePoints; ++i)
    {
        curveA.set (i, (float) i / (float) (numCurvePoints - 1));
        curveB.set (i, (float) i / (float) (numCurvePoints - 1));
    }
}

void TesselwaveScannerModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    sampleSeconds = 1.0 / newSampleRate;
}

// Places the scan for a new note. It normally begins at 0; with Carry on and Restart off it
// continues from where the most recently started voice is now. That position is read before
// newestVoice and this voice's own state are overwritten, which matters when the same voice is
// used again.
void TesselwaveScannerModule::noteOn (int voice, int note, bool)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    double start = 0.0;
    if (getParamValue (pCarry) >= 0.5f && getParamValue (pRestart) < 0.5f && newestVoice >= 0)
        start = voices[newestVoice].position;
    auto& v = voices[voice];
    v.position = start;
    v.direction = 1;
    v.stopped = false;
    v.note = note;
    // The low four bits of the note pick one of 16 starting phases, so the LFOs of a chord don't
    // all move together, yet a note begins the same way each time. Note 60 starts the evo LFO at
    // 12/16 = 0.75 and, as 420 & 15 is 4, the position LFO at 0.25.
    v.evoPhase = (double) (note & 15) * 0.0625;
    v.posPhase = (double) ((note * 7) & 15) * 0.0625;
    newestVoice = voice;
}

void TesselwaveScannerModule::setVelocity (int voice, float velocity)
{
    if (voice >= 0 && voice < maxVoices)
        voices[voice].velocity = finiteOrZero (velocity);
}

namespace
{
float curveAt (const brimvale::plugins::DrawnCurve& curve, double x, bool stepped) noexcept
{
    // Written as a negation so that NaN, which fails every comparison, takes this way out too and
    // never reaches the cast to int.
    if (! (x >= 0.0))
        return curve.valueAt (0, false);
    const double c = std::min (x, 1.0) * (numCurvePoints - 1);
    const int i = (int) c;
    // At x = 1 the index is already the last point, so its neighbour is held there instead of
    // running past the end.
    const int j = std::min (i + 1, numCurvePoints - 1);
    const float a = curve.valueAt (i, false);
    return stepped ? a : a + (curve.valueAt (j, false) - a) * (float) (c - i);
}
} // namespace

// Advances one voice's scan and LFOs by a sample and turns them into frame positions. Only A's
// scan position is stored; B's is worked out from it.
void TesselwaveScannerModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    auto& v = voices[voice];
    // The share of the scan covered by one sample: 4 s at 48 kHz is 1/192000. The floor of 0.1 s
    // also rules out a division by zero.
    const double incA = sampleSeconds / std::max ((double) getParamValue (pEvoTime), 0.1);
    const double incB = sampleSeconds / std::max ((double) getParamValue (pEvoTimeB), 0.1);

    v.evoPhase += getParamValue (pEvoLfoRate) * sampleSeconds;
    v.posPhase += getParamValue (pPosLfoRate) * sampleSeconds;
    if (v.evoPhase > 1.0)
        v.evoPhase -= 1.0;
    if (v.posPhase > 1.0)
        v.posPhase -= 1.0;
    const float evoDepth = getParamValue (pEvoLfoDepth), posDepth = getParamValue (pPosLfoDepth);
    // The sine is skipped at zero depth, but the phases above run on, so a depth raised later
    // joins the LFO in mid-cycle.
    const float le = evoDepth != 0.0f ? (float) std::sin (twoPi * v.evoPhase) : 0.0f;
    const float lp = posDepth != 0.0f ? (float) std::sin (twoPi * v.posPhase) : 0.0f;

    double& x = v.position;
    // Only noteOn clears this flag, so a scan that reached its end stays there for the rest of the
    // note, even if the style is changed.
    if (! v.stopped)
    {
        switch ((int) getParamValue (pScanStyle))
        {
            case 0:
                x += incA;
                if (x >= 1.0)
                    x -= 1.0;
                break;
            case 1:
                x += incA;
                if (x >= 1.0)
                {
                    x = 1.0;
                    v.stopped = true;
                }
                break;
            case 2:
                // Clamping at each end before turning keeps the position within 0..1. A full round
                // trip takes twice Evo Time.
                x += v.direction * incA;
                if (x >= 1.0)
                {
                    x = 1.0;
                    v.direction = -1;
                }
                else if (x <= 0.0)
                {
                    x = 0.0;
                    v.direction = 1;
                }
                break;
            case 3:
                x -= incA;
                if (x <= 0.0)
                {
                    x = 0.0;
                    v.stopped = true;
                }
                break;
            default:
                // A note starting at 0 wraps on its first sample to just under 1 and runs down
                // from there.
                x -= incA;
                if (x <= 0.0)
                    x += 1.0;
                break;
        }
    }
    // Only the newest note drives the marker in the curve display. It is a single value with
    // nothing else depending on its order, so relaxed access is enough.
    if (voice == newestVoice)
        displayPosition.store ((float) x, std::memory_order_relaxed);

    // x / incA is the number of samples scanned so far, and the sum comes down to that count times
    // incB plus the offset. With A at 4 s, B at 2 s and offset 0.1, x = 0.25 gives 0.5 + 0.1 =
    // 0.6. The floor guards the division.
    const double xB = unitOf (getParamValue (pBOffset) + x + (x / std::max (incA, 1.0e-12)) * (incB - incA));
    const float e = finiteOrZero (in[0].left);
    const float twVel = getParamValue (pTwVel);
    // TW Vel blends from no velocity influence at 0 to full scaling at 1: with 0.4 and a velocity
    // of 0.5 the envelope is multiplied by 0.8.
    const float tw = getParamValue (pTwAmt) * e * (twVel * v.velocity + 1.0f - twVel);
    // Centred on note 60, with 60 semitones worth half the table at full keytrack: note 90 adds
    // 0.25 and note 30 takes it away.
    const float key = getParamValue (pKeytrack) * (float) (v.note - 60) / 60.0f * 0.5f;
    const float lfo = evoDepth * le * 0.5f;
    // Clamped after all the modulation is summed, so a deep envelope or LFO rests on the first or
    // last frame instead of wrapping round.
    float a = juce::jlimit (0.0f, 1.0f, curveAt (curveA, x, getParamValue (pStepA) >= 0.5f) + tw + lfo + key);
    float b = juce::jlimit (0.0f, 1.0f, curveAt (curveB, xB, getParamValue (pStepB) >= 0.5f) + tw + lfo + key);
    const float snap = getParamValue (pSnap);
    if (snap > 0.001f)
    {
        // The grid gets coarser as Snap rises: 0.5 gives 16 steps, and 1 gives 2, leaving only the
        // positions 0, 0.5 and 1.
        const float n = std::exp2 ((1.0f - snap) * 6.0f + 1.0f);
        a = std::round (a * n) / n;
        b = std::round (b * n) / n;
    }
    // Sent apart from the positions and not clamped. The oscillators add it to Pos In, and a sum
    // outside 0..1 wraps round the table there.
    float offset = posDepth * lp * 0.5f;
    if (getParamValue (pVelToFrame) >= 0.5f)
        offset += v.velocity;
    out[0] = { a, 0.0f };
    out[1] = { b, 0.0f };
    out[2] = { tw, 0.0f };
    out[3] = { offset, 0.0f };
}

std::unique_ptr<juce::Component> TesselwaveScannerModule::createExtraContentComponent()
{
    // The display gets pointers to this module's curves and a callback holding this, so the module
    // must outlive the component.
    std::vector<brimvale::plugins::CurveDisplay::Curve> curves;
    curves.push_back ({ &curveA, "Curve A", 0xffce98da });
    curves.push_back ({ &curveB, "Curve B", 0xff9fd0ff });
    return std::make_unique<brimvale::plugins::CurveDisplay> (*this, std::move (curves),
                                                              [this] { return getDisplayPosition(); });
}

juce::String TesselwaveScannerModule::saveExtraState() const
{
    // Base64 text never contains the bar, so the first one found on restoring is the border
    // between the curves.
    return curveA.toBase64() + "|" + curveB.toBase64();
}

void TesselwaveScannerModule::restoreExtraState (const juce::String& text)
{
    const int bar = text.indexOfChar ('|');
    // Text without a bar holds curve A alone; curve B keeps the points it has.
    if (bar < 0)
    {
        curveA.restoreFromBase64 (text);
        return;
    }
    curveA.restoreFromBase64 (text.substring (0, bar));
    curveB.restoreFromBase64 (text.substring (bar + 1));
}
} // namespace brvl_tesselwave

namespace
{
using brvl_tesselwave::TesselwaveOscModule;
using brvl_tesselwave::TesselwaveScannerModule;
} // namespace

// The module classes are named without their namespace here, which is what the using declarations
// above are for.
BRIMVALE_REGISTER_MODULE (TesselwaveOscModule, brvl_tesselwave::makeTesselwaveOscInfo)
BRIMVALE_REGISTER_MODULE (TesselwaveScannerModule, brvl_tesselwave::makeTesselwaveScannerInfo)
