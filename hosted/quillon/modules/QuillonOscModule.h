#pragma once

// One of Quillon's transwave oscillators as a polyphonic stage module. It
// carries its own copy of a wavetable (kept in the patch as text) and reads
// it per voice at the frame its Pos In names, either plainly (Vintage, with
// Grit) or through the band-limited levels (Clean).
//
// Threads: installTable and the state on the message thread; the table is
// handed to the audio thread once per block (beginBlock) and retired on the
// message thread, so the audio thread never frees one.

#include "engine/SynthModule.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "modules/osc/TableHandoff.h"

#include <algorithm>
#include <iterator>

namespace brvl_quillon
{
ModuleInfo makeQuillonOscInfo();

class QuillonOscModule : public brimvale::SynthModule
{
public:
    QuillonOscModule() { std::fill (std::begin (lastNote), std::end (lastNote), -1); }
    ~QuillonOscModule() override;

    // Message thread: takes the frames over (all of frameLength samples,
    // non-finite samples set to 0) and builds or reuses their band-limited
    // levels. Frames of another length are refused.
    bool installTable (WaveFrames frames, int frameLength);
    // What the message thread installed last (null before the first table).
    std::shared_ptr<const SlotContent> getTable() const { return tables.getPending(); }

    int getVoiceMode() const override { return 1; }
    void beginBlock() override { tables.takeOver(); }
    void noteOn (int voice, int note, bool retrigger) override;
    void resetVoice (int voice) override;
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    double getReleaseSeconds() const override { return 0.05; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

private:
    float readTable (const SlotContent& t, float framePos, double x, double frequency, bool clean, bool interp,
                     float smooth, float bits) const noexcept;

    brimvale::TableHandoff<SlotContent> tables;
    double readPhase[maxVoices] = {};
    int voiceNote[maxVoices] = {};
    // The frequency each voice plays, for the note and Pitch In it came from,
    // kept only while no tuning master runs (a NaN Pitch In never equals
    // itself: it is worked out each time).
    int lastNote[maxVoices];
    float lastPitchIn[maxVoices] = {};
    double frequency[maxVoices] = {};
    float cosAngle = -1.0f, cosValue = 0.0f, sinAngle = -1.0f, sinValue = 0.0f;
};
} // namespace brvl_quillon
