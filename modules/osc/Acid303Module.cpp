#include "engine/ModuleRegistry.h"
#include "modules/osc/AcidVoice.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
enum AcidParam
{
    pWave, pVoiceMode, pPlay, pCutoff, pResonance, pEnvMod, pDecay, pAccent, pVolume, pTune, pSlide, pAccVel, pFm,
    pBars, pTempo, pSync, pRunning, pTranspose, pAccDecay, pSweep, pTrack, pDrive, pSwing, pHookStyle
};
constexpr int inFm = 1;

ParamInfo hiddenParam (ParamInfo p)
{
    p.hidden = true;
    p.modulatable = false;
    return p;
}

ParamInfo fixedChoice (const char* id, const char* name, const juce::StringArray& options, int row, int cells)
{
    auto p = ParamInfo::makeChoice (id, name, options, 0, row, cells);
    p.modulatable = false;
    return p;
}

ModuleInfo makeAcid303Info()
{
    ModuleInfo info;
    info.id = "osc.acid303";
    info.name = "303";
    info.category = soundGeneration;
    info.sortOrder = 30;
    info.description =
        "A bass line synth fitted to recordings of the original hardware: its saw and its slanted square, the four-pole "
        "filter with resonance, the cutoff envelope (Env Mod, Decay), the accent sweep and the VCA. Free: played from "
        "its Midi In, a note as loud as Acc Vel is an accent; Mono slides into a note played under a held one, Poly "
        "gives every note its own voice (no slide). Grid: its own 303 pattern of 1-4 bars in the card - note, octave, "
        "accent, slide and note/tie/rest lanes - on its own tempo or the host's; Play All on a Piano Roll starts it "
        "too. FM In: phase modulation, as on the other oscillators.";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::controlIn ("fmIn", "FM In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (fixedChoice ("wave", "Wave", { "Saw", "Square" }, 0, 2));
    p.push_back (fixedChoice ("voiceMode", "Voices", { "Mono", "Poly" }, 0, 2));
    p.push_back (fixedChoice ("play", "Play", { "Free", "Grid" }, 0, 2));
    p.push_back (ParamInfo ("cutoff", "Cutoff", 0.0f, 100.0f, 45.0f, 1, "%"));
    p.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 100.0f, 60.0f, 1, "%"));
    p.push_back (ParamInfo ("envMod", "Env Mod", 0.0f, 100.0f, 55.0f, 1, "%"));
    p.push_back (ParamInfo ("decay", "Decay", 0.0f, 100.0f, 40.0f, 1, "%"));
    p.push_back (ParamInfo ("accent", "Accent", 0.0f, 100.0f, 70.0f, 1, "%"));
    p.push_back (ParamInfo ("volume", "Volume", -48.0f, 12.0f, 0.0f, 1, "dB"));
    p.push_back (ParamInfo ("tune", "Tune", -12.0f, 12.0f, 0.0f, 2, "st"));
    p.push_back (ParamInfo ("slide", "Slide", 10.0f, 300.0f, 60.0f, 2, "ms", true).showWhen ("voiceMode", 0.0f));
    p.push_back (ParamInfo ("accVel", "Acc Vel", 1.0f, 127.0f, 100.0f, 2, {}, false, 1.0f).showWhen ("play", 0.0f));
    p.push_back (ParamInfo ("fm", "FM", 0.0f, 4.0f, 1.0f, 2));
    p.push_back (hiddenParam (ParamInfo ("bars", "Bars", 1.0f, 4.0f, 1.0f, 0, {}, false, 1.0f)));
    p.push_back (hiddenParam (ParamInfo ("tempo", "Tempo", 20.0f, 300.0f, 126.0f, 0, {}, false, 0.5f)));
    p.push_back (hiddenParam (ParamInfo::makeChoice ("sync", "Clock", { "Own Tempo", "Host Tempo" }, 0, 0)));
    p.push_back (hiddenParam (ParamInfo ("running", "Running", 0.0f, 1.0f, 0.0f, 0, {}, false, 1.0f)));
    p.push_back (hiddenParam (ParamInfo ("transpose", "Key", -12.0f, 12.0f, 0.0f, 0, {}, false, 1.0f)));
    p.push_back (ParamInfo ("accDecay", "Acc Decay", 25.0f, 400.0f, 100.0f, 3, "%", true));
    p.push_back (ParamInfo ("sweep", "Acc Sweep", 25.0f, 400.0f, 100.0f, 3, "%", true));
    p.push_back (ParamInfo ("track", "Key Track", 0.0f, 100.0f, 0.0f, 3, "%"));
    p.push_back (ParamInfo ("drive", "Drive", 0.0f, 100.0f, 0.0f, 3, "%"));
    p.push_back (ParamInfo ("swing", "Swing", 0.0f, 100.0f, 0.0f, 3, "%").showWhen ("play", 1.0f));
    p.push_back (hiddenParam (ParamInfo ("hookStyle", "Style", 0.0f, 6.0f, 0.0f, 0, {}, false, 1.0f)));
    p.push_back (addOutputTrimParam (-4.5f));
    return info;
}
} // namespace

class Acid303Module : public SynthModule
{
public:
    static constexpr int numVoices = 8;
    static constexpr int maxHeld = 32;

    // The shared tables are built here, on the creating thread, never in prepare.
    Acid303Module() { getAcidWavetables(); }

    bool acceptsMidi() const override { return true; }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        for (auto& v : voices)
            v.prepare (newSampleRate);
        lastSlideMs = -1.0f;
        reset();
    }

    void reset() override
    {
        for (auto& v : voices)
            v.reset();
        for (auto& n : voiceNote)
            n = -1;
        heldCount = 0;
    }

    void allNotesOff() override
    {
        for (auto& v : voices)
            v.releaseGate();
        for (auto& n : voiceNote)
            n = -1;
        heldCount = 0;
    }

    int getExtraContentWidth() const override { return 640; }
    int getExtraContentHeight() const override { return knobs.size() > pPlay && knobs[pPlay] > 0.5f ? 206 : 0; }

    int getBars() const noexcept { return juce::jlimit (1, 4, (int) std::round (knobs[pBars])); }
    bool isRunning() const noexcept { return knobs[pRunning] > 0.5f; }

    void handleMidi (const juce::MidiMessage& m) override
    {
        if (m.isNoteOn())
            noteStarted (m.getNoteNumber(), m.getVelocity());
        else if (m.isNoteOff())
            noteEnded (m.getNoteNumber());
        else if (m.isAllNotesOff() || m.isAllSoundOff())
            allNotesOff();
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        updateVoiceSettings();
        const auto controls = currentControls();
        const double pm = (double) getParamValue (pFm) * finiteOr0 (in[inFm].left);

        float sum = 0.0f;
        const int count = isPoly() ? numVoices : 1;
        for (int i = 0; i < count; ++i)
            sum += voices[i].render (controls, pm);

        const float gain = juce::Decibels::decibelsToGain (getParamValue (pVolume) + 9.0f, -1000.0f);
        out[0].left = out[0].right = sum * gain;
    }

private:
    bool isPoly() const noexcept { return getParamValue (pVoiceMode) > 0.5f; }

    AcidVoiceControls currentControls() const noexcept
    {
        AcidVoiceControls c;
        c.cutoff = getParamValue (pCutoff) / 100.0;
        c.resonance = getParamValue (pResonance) / 100.0;
        c.envMod = getParamValue (pEnvMod) / 100.0;
        c.decay = getParamValue (pDecay) / 100.0;
        c.accent = getParamValue (pAccent) / 100.0;
        c.accentDecay = getParamValue (pAccDecay) / 100.0;
        c.sweep = getParamValue (pSweep) / 100.0;
        c.keyTrack = getParamValue (pTrack) / 100.0;
        c.drive = getParamValue (pDrive) / 100.0;
        return c;
    }

    void updateVoiceSettings() noexcept
    {
        const int wave = juce::jlimit (0, 1, (int) getParamValue (pWave));
        if (wave != lastWave)
        {
            lastWave = wave;
            for (auto& v : voices)
                v.setWaveform (wave);
        }
        const float slideMs = getParamValue (pSlide);
        if (slideMs != lastSlideMs)
        {
            lastSlideMs = slideMs;
            for (auto& v : voices)
                v.setSlideTime (juce::jmax (0.0001, slideMs * 0.001 / 3.0));
        }
        const double tune = getParamValue (pTune) / 12.0;
        for (auto& v : voices)
            v.setTune (tune);
    }

    void noteStarted (int note, int velocity)
    {
        updateVoiceSettings();
        const bool accent = (float) velocity >= getParamValue (pAccVel);
        const double freq = noteToFrequency ((double) note);
        const auto controls = currentControls();

        if (isPoly())
        {
            int chosen = -1;
            for (int i = 0; i < numVoices && chosen < 0; ++i)
                if (voices[i].isIdle())
                    chosen = i;
            if (chosen < 0)
            {
                chosen = 0;
                for (int i = 1; i < numVoices; ++i)
                    if (voiceStamp[i] < voiceStamp[chosen])
                        chosen = i;
            }
            voiceNote[chosen] = note;
            voiceStamp[chosen] = ++stampCounter;
            voices[chosen].startNote (freq, accent, false, controls);
            return;
        }

        removeHeld (note);
        const bool legato = heldCount > 0;
        if (heldCount == maxHeld)
            removeHeldAt (0);
        held[heldCount++] = { note, accent };
        voiceNote[0] = note;
        voices[0].startNote (freq, accent, legato, controls);
    }

    void noteEnded (int note)
    {
        if (isPoly())
        {
            for (int i = 0; i < numVoices; ++i)
            {
                if (voiceNote[i] == note)
                {
                    voices[i].releaseGate();
                    voiceNote[i] = -1;
                }
            }
            return;
        }

        removeHeld (note);
        if (voiceNote[0] != note)
            return;
        if (heldCount == 0)
        {
            voices[0].releaseGate();
            voiceNote[0] = -1;
            return;
        }
        // Back to the key still held last: slide there.
        const auto& back = held[heldCount - 1];
        voiceNote[0] = back.note;
        voices[0].startNote (noteToFrequency ((double) back.note), back.accent, true, currentControls());
    }

    void removeHeld (int note) noexcept
    {
        for (int i = 0; i < heldCount; ++i)
            if (held[i].note == note)
                removeHeldAt (i--);
    }

    void removeHeldAt (int index) noexcept
    {
        for (int i = index; i + 1 < heldCount; ++i)
            held[i] = held[i + 1];
        --heldCount;
    }

    struct HeldKey
    {
        int note = 0;
        bool accent = false;
    };

    AcidVoice voices[numVoices];
    int voiceNote[numVoices] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::uint32_t voiceStamp[numVoices] = {};
    std::uint32_t stampCounter = 0;
    HeldKey held[maxHeld];
    int heldCount = 0;
    int lastWave = -1;
    float lastSlideMs = -1.0f;
};

BRIMVALE_REGISTER_MODULE (Acid303Module, makeAcid303Info)
