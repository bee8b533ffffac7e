/*
 * Runs one FM operator per voice: a phase-modulated sine with its own envelope, level scaling and
 * feedback. A note event restarts the envelope and forces a control update on the next sample.
 * From then on updateControl sets a new amplitude target every 32 samples, and processVoice ramps
 * towards it while advancing the phase and reading the sine table. Pitch, feedback and output
 * division are handled per sample, with costly frequency values cached in the voice state.
 */
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "modules/envutil/DXEnvelope.h"
#include "modules/envutil/DXViews.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// Indices into info.params, which must be pushed in this order. updateControl also reaches the
// rates and levels as pR1 + i and pL1 + i, so each group of four must stay consecutive.
enum DXParam
{
    pMode,
    pCoarse,
    pFine,
    pDetune,
    pLevel,
    pFeedback,
    pVelSens,
    pAms,
    pRateScale,
    pR1,
    pR2,
    pR3,
    pR4,
    pL1,
    pL2,
    pL3,
    pL4,
    pBreakPoint,
    pLeftDepth,
    pRightDepth,
    pLeftCurve,
    pRightCurve,
    pVoices,
    pGlide,
    pCom,
    pKeySync,
    pOpNum
};
enum DXInput
{
    inFm,
    inFb,
    inAm,
    inPitch
};

ModuleInfo makeDXOperatorInfo()
{
    ModuleInfo info;
    info.id = "osc.dxop";
    info.name = "Opaltone - Operator";
    info.category = soundGeneration;
    info.family = 2;
    info.sortOrder = 20;
    info.ownerId = "opaltone";
    info.description =
        "One operator of a FM engine closely modelled of a real Opaltone, with all 21 of an Opaltone operator's "
        "controls and the engine's own level, scaling and envelope behaviour. Patch one's Audio Out into another's FM "
        "In to make it the modulator - stacking them builds any DX algorithm (the FM row of Preset Generation wires "
        "them for you). Its envelope is built in (no ADSR needed). AM In and Pitch In take a DX LFO and a DX Pitch EG; "
        "Fb In takes another operator for the cross-operator feedback of algorithms 4 and 6. Out / divides a carrier "
        "by the algorithm's carrier count, as the Opaltone does.";
    info.ports = { PortInfo::controlIn ("fmIn", "FM In"),         PortInfo::controlIn ("fbIn", "Fb In"),
                   PortInfo::controlIn ("amIn", "AM In"),         PortInfo::controlIn ("pitchIn", "Pitch In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto whole = [] (const juce::String& id, const juce::String& name, float hi, float def, int row) {
        return ParamInfo (id, name, 0.0f, hi, def, row, {}, false, 1.0f);
    };

    // The list index runs from 0 to 14 and index 7 is no detune, which is why operatorFrequency
    // subtracts 7.
    juce::StringArray detunes;
    for (int d = -7; d <= 7; ++d)
        detunes.add (d > 0 ? "+" + juce::String (d) : juce::String (d));

    // Holds 100 names, so the index covers 0 to 99 and stands for note 21 + index; the default of
    // 39 is note 60.
    juce::StringArray breakPoints;
    for (int note = 21; note <= 120; ++note)
        breakPoints.add (getMidiNoteName (note));

    const juce::StringArray curves { "-LIN", "-EXP", "+EXP", "+LIN" };
    juce::StringArray divisors;
    for (int d = 1; d <= 6; ++d)
        divisors.add ("/" + juce::String (d));

    auto& p = info.params;
    p.push_back (ParamInfo::makeChoice ("mode", "Mode", { "Ratio", "Fixed" }, 0, 0, 2));
    p.push_back (whole ("coarse", "Coarse", 31, 1, 0));
    p.push_back (whole ("fine", "Fine", 99, 0, 0));
    p.push_back (ParamInfo::makeStepped ("detune", "Detune", detunes, 7, 0));
    p.push_back (whole ("level", "Level", 99, 99, 1));
    p.push_back (whole ("feedback", "Feedback", 7, 0, 1));
    p.push_back (whole ("velSens", "Vel Sens", 7, 0, 1));
    p.push_back (whole ("ams", "AMS", 3, 0, 1));
    p.push_back (whole ("rateScale", "Rate Scl", 7, 0, 1));
    for (int i = 1; i <= 4; ++i)
        p.push_back (whole ("r" + juce::String (i), "R" + juce::String (i), 99, 99, 2));
    for (int i = 1; i <= 4; ++i)
        p.push_back (whole ("l" + juce::String (i), "L" + juce::String (i), 99, i < 4 ? 99.0f : 0.0f, 3));
    p.push_back (ParamInfo::makeStepped ("breakPoint", "Break Pt", breakPoints, 39, 4));
    p.push_back (whole ("leftDepth", "L Depth", 99, 0, 4));
    p.push_back (whole ("rightDepth", "R Depth", 99, 0, 4));
    p.push_back (ParamInfo::makeStepped ("leftCurve", "L Curve", curves, 0, 4));
    p.push_back (ParamInfo::makeStepped ("rightCurve", "R Curve", curves, 0, 4));
    p.push_back (voicesParam (5));
    p.push_back (glideParam (1000.0f, 5));
    // The choice index starts at 0 for "/1", so processVoice adds 1 before dividing.
    p.push_back (ParamInfo::makeStepped ("com", "Out /", divisors, 0, 5));
    p.push_back (ParamInfo::makeChoice ("keySync", "Key Sync", { "Free Run", "Key Sync" }, 1, 5, 2));
    auto op = whole ("opNum", "Op", 6, 0, 6);
    op.hidden = true;
    op.modulatable = false;
    p.push_back (op);
    return info;
}

// One cycle of sine, read with linear interpolation; the extra entry spares
// the wrap at the end.
const float* dxSineTable()
{
    static const auto table = [] {
        std::array<float, 2049> t {};
        for (int i = 0; i <= 2048; ++i)
            t[(size_t) i] = std::sin ((float) i * juce::MathConstants<float>::twoPi * (1.0f / 2048.0f));
        return t;
    }();
    return table.data();
}

// Each feedback step doubles the amount: setting 7 gives 1, 6 gives 0.5 and 1 gives 1/64. Entry 0
// goes unread because processVoice skips feedback at that setting.
const float* feedbackFactors()
{
    static const auto table = [] {
        std::array<float, 8> t {};
        for (int i = 0; i < 8; ++i)
            t[(size_t) i] = std::exp2 ((float) (i - 7));
        return t;
    }();
    return table.data();
}
} // namespace

class DXOperatorModule : public PerVoiceOscillator
{
public:
    DXOperatorModule()
    {
        // The tables are filled here on the creating thread, never first on the audio thread.
        dxSineTable();
        feedbackFactors();
        random.setSeedRandomly();
    }


    juce::String getSubtitle() const override
    {
        const int op = (int) std::round (getKnobValue ("opNum"));
        return op <= 0 ? juce::String() : " " + juce::String (op);
    }

    void noteOn (int voice, int note, bool retrigger) override
    {
        voices.noteOn (*this, voice, note, false);
        auto& s = state[voice];
        s.note = note;
        s.envelope.restart();
        // A retrigger keeps phase, amplitude and feedback history, so the restarted envelope ramps
        // on from the present level without a jump. A fresh note clears them; free-running phases
        // start at random, capped to remain below one cycle.
        if (! retrigger)
        {
            s.phase = getParamValue (pKeySync) > 0.5f ? 0.0 : (double) juce::jmin (random.nextFloat(), 0.9999999f);
            s.amplitude = s.step = 0.0f;
            s.lastOut = s.olderOut = s.lastFeedbackIn = 0.0f;
        }
        // The next sample counts down to -1 and so updates at once. Without this the voice could
        // run up to 31 samples on the old note's ramp.
        s.countdown = 0;
    }

    void setVelocity (int voice, float velocity) override { state[voice].velocity = dxVelocity (velocity); }

    void noteOff (int voice) override
    {
        voices.noteOff (*this, voice, false);
        state[voice].envelope.release();
    }

    // The detune and frequency caches are left alone on purpose of their keys: each is checked
    // against its own setting or pitch before use.
    void resetVoice (int voice) override
    {
        voices.resetVoice (voice, true, false);
        auto& s = state[voice];
        s.envelope = {};
        s.phase = 0.0;
        s.amplitude = s.step = 0.0f;
        s.lastOut = s.olderOut = s.lastFeedbackIn = 0.0f;
        s.countdown = 0;
        s.note = 60;
        s.velocity = 100;
    }

    double getReleaseSeconds() const override
    {
        // Estimates the release as the time to fall 96 dB at rate 4, plus a margin: 48 dB per
        // second gives 2.05 seconds. The floor of 0.1 prevents a division by zero, and the result
        // is held between 0.05 and 30 seconds.
        const double speed = juce::jmax ((double) dxRateToDbPerSecond ((float) whole (pR4, 0, 99)), 0.1);
        return juce::jlimit (0.05, 30.0, 96.0 / speed + 0.05);
    }

    std::unique_ptr<juce::Component> createExtraContentComponent() override
    {
        return std::make_unique<dxui::EnvelopeView> (*this);
    }

    int getExtraContentHeight() const override { return 86; }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float fadeGain = voices.headGain (voice, sampleRate);
        if (fadeGain < 0.0f)
        {
            out[0] = {};
            return;
        }
        auto& s = state[voice];

        // updateControl sets the counter to 31, so the test succeeds again on the 32nd call after
        // it.
        if (--s.countdown < 0)
            updateControl (s, in);

        const double pitch = voices.nextPitch (*this, voice);
        const double frequency = operatorFrequency (s, voice, pitch, in);

        // The offset is in cycles and is the mean of both channels times the depth; 0.5 on both
        // sides moves the read point by 2.07 cycles. It is added at the table lookup only, so the
        // stored phase keeps its own pace.
        float offset = 4.14f * (finiteOr0 (in[inFm].left) + finiteOr0 (in[inFm].right)) * 0.5f;
        const int feedback = whole (pFeedback, 0, 7);
        if (feedback >= 1)
        {
            const float k = 2.07f * feedbackFactors()[feedback];
            if (inputConnected[inFb])
            {
                // Adds the channels without halving. An operator sends half its value to each
                // side, so its full value arrives here, on the same scale as lastOut below.
                const float x = finiteOr0 (in[inFb].left) + finiteOr0 (in[inFb].right);
                offset += (x + s.lastFeedbackIn) * 0.5f * k;
                s.lastFeedbackIn = x;
            }
            else
            {
                // Averages the last two outputs, which damps the sample-to-sample flipping that
                // strong feedback would cause.
                offset += (s.lastOut + s.olderOut) * 0.5f * k;
            }
        }

        s.phase = wrapPhase (s.phase + frequency / sampleRate);
        // Rounding in the ramp could end just below zero and invert the wave, hence the lower
        // bound.
        s.amplitude = juce::jmax (0.0f, s.amplitude + s.step);

        // A huge or non-finite modulation must still land inside the table.
        float p = (float) s.phase + offset;
        p = std::isfinite (p) ? p - std::floor (p) : 0.0f;
        // A tiny negative p can round to exactly 1 once its floor is subtracted, so the range is
        // tested again.
        if (! (p >= 0.0f && p < 1.0f))
            p = 0.0f;
        // A quarter cycle gives x = 512, the peak of the sine. The index stops at 2047, so i + 1
        // reaches at most the extra entry.
        const float x = 2048.0f * p;
        const int i = juce::jlimit (0, 2047, (int) x);
        const float* table = dxSineTable();
        const float sine = table[i] + (x - (float) i) * (table[i + 1] - table[i]);

        const float value = sine * s.amplitude / (float) (whole (pCom, 0, 5) + 1);
        // The history is taken before the fade and the final halving, so a voice being faded out
        // keeps its feedback tone.
        s.olderOut = s.lastOut;
        s.lastOut = value;

        const float y = 0.5f * value * fadeGain;
        out[0] = { y, y };
    }

private:
    struct Voice
    {
        DXEnvelope envelope;
        double phase = 0.0;
        float amplitude = 0.0f, step = 0.0f;
        float lastOut = 0.0f, olderOut = 0.0f, lastFeedbackIn = 0.0f;
        // The value -1 lies outside the clamped ranges of the detune index and the fixed key, so
        // the first use always calculates the factor.
        int detuneIndex = -1;
        double detuneFactor = 1.0;
        // NaN equals nothing, not even itself, so the first pitch can never be mistaken for a
        // cached one.
        float cachedNote = std::numeric_limits<float>::quiet_NaN();
        double noteFrequency = 0.0;
        int fixedKey = -1;
        double fixedFrequency = 1.0;
        int countdown = 0;
        int note = 60, velocity = 100;
    };

    int whole (int index, int lo, int hi) const noexcept
    {
        return juce::jlimit (lo, hi, (int) std::round (getParamValue (index)));
    }

    // Every 32 samples: the envelope and the level it leads to, reached by a linear ramp.
    void updateControl (Voice& s, const StereoFrame* in) noexcept
    {
        int rates[4], levels[4];
        for (int i = 0; i < 4; ++i)
        {
            rates[i] = whole (pR1 + i, 0, 99);
            levels[i] = whole (pL1 + i, 0, 99);
        }
        // Rates and levels are handed over on each update, so knob changes reach a sounding note.
        // The advance that follows covers 32 samples and must match the countdown and the ramp
        // length below.
        dxEnvelopeSetRatesLevels (s.envelope, rates, levels, dxKeyboardRateScaling (whole (pRateScale, 0, 7), s.note));
        const float eg = s.envelope.advance ((float) (32.0 / sampleRate));

        const int scaling =
            dxKeyboardLevelScaling (s.note, whole (pBreakPoint, 0, 99), whole (pLeftDepth, 0, 99),
                                    whole (pRightDepth, 0, 99), whole (pLeftCurve, 0, 3), whole (pRightCurve, 0, 3));
        // Works in steps of 0.75 dB below 127: a sum of 119 gives -6 dB. Keyboard scaling can
        // raise a reduced level, but not beyond 127.
        const int scaled = juce::jmin (127, dxScaledLevel (whole (pLevel, 0, 99)) + scaling);
        const float levelDb = (float) (scaled - 127) * 0.75f;
        const float velocityDb = dxVelocityAttenuationDb (s.velocity, whole (pVelSens, 0, 7));

        static constexpr float amsDb[] = { 0.0f, 11.0f, 22.0f, 44.0f };
        // AM In only lowers the level; at full input the AMS settings take off 0, 11, 22 or 44 dB.
        const float am = juce::jlimit (0.0f, 1.0f, finiteOr0 (in[inAm].left)) * amsDb[whole (pAms, 0, 3)];

        const float total = eg + levelDb + velocityDb - am;
        // -95.25 dB is 127 steps of 0.75, so a level of zero becomes true silence instead of a
        // faint tone. The sum is capped at +6 dB.
        const float target = total <= -95.25f ? 0.0f : std::pow (10.0f, juce::jmin (total, 6.0f) / 20.0f);
        s.countdown = 31;
        // Spreads the change over the 32 samples until the next update: going from 0 to 0.5 adds
        // 0.015625 per sample.
        s.step = (target - s.amplitude) / 32.0f;
    }

    double operatorFrequency (Voice& s, int voice, double pitch, const StereoFrame* in) noexcept
    {
        const int detune = whole (pDetune, 0, 14);
        if (detune != s.detuneIndex)
        {
            s.detuneIndex = detune;
            // Each detune step is 1.7 cents, so index 14 raises the pitch by 11.9 cents.
            s.detuneFactor = std::exp2 ((detune - 7) * 1.7 / 1200.0);
        }

        const int coarse = whole (pCoarse, 0, 31);
        const int fine = whole (pFine, 0, 99);
        if (getParamValue (pMode) > 0.5f)
        {
            // Fixed mode ignores the played pitch. Coarse repeats after four values, giving
            // decades from 1 to 1000 Hz, and Fine moves within the decade: coarse 1 with fine 50
            // is about 31.6 Hz. Fine stays below 100, so the key is unique for each pair.
            const int key = (coarse % 4) * 100 + fine;
            if (key != s.fixedKey)
            {
                s.fixedKey = key;
                s.fixedFrequency = std::pow (10.0, (double) (coarse % 4) + fine / 100.0);
            }
            return s.fixedFrequency * s.detuneFactor;
        }

        // A full Pitch In of 1 equals 60 semitones, so 0.2 raises the note by an octave.
        const float noteValue = (float) pitch + 60.0f * finiteOr0 (in[inPitch].left);
        // The conversion is skipped while the pitch holds still. While hasMtsMaster() is true it
        // runs for each sample, since a note's tuning may change though its number does not.
        if (! (noteValue == s.cachedNote) || hasMtsMaster())
        {
            s.cachedNote = noteValue;
            const double f =
                std::isfinite (noteValue) ? noteToFrequency (juce::jlimit (-200.0, 300.0, (double) noteValue)) : 0.0;
            // A frequency that is not finite, not positive or too large becomes 0, which stops the
            // phase from advancing instead of corrupting it.
            s.noteFrequency = f > 0.0 && f < 1.0e7 ? f : 0.0;
        }
        return (double) dxOperatorRatio (coarse, fine) * s.noteFrequency * s.detuneFactor;
    }

    StandardVoices voices;
    Voice state[maxVoices];
    juce::Random random { 1 };
};

BRIMVALE_REGISTER_MODULE (DXOperatorModule, makeDXOperatorInfo)
