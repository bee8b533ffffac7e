// The piano model as a concert grand, with a sympathetic string bank fed by
// every voice and a spaced microphone pair with the lid's reflection.

#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "modules/physical/PianoVoicings.h"

#include <cstring>

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
// The bank covers notes 21 to 108: index a stands for note a + 21, with up to four partials per
// key.
constexpr int numKeys = 88, harmonics = 4, firstKey = 21;
// Holds the lid delay (under 4.7 ms) and the mic spacing at 192 kHz.
constexpr int ringSize = 1024;

ModuleInfo makeGrandInfo()
{
    auto info = makePianoInfo (
        "osc.grand", "Grand",
        "The piano model as a concert grand: long bass strings and three-string unisons, phantom partials that make the "
        "bass growl on hard blows, the other strings ringing along (all of them with the sustain pedal down, the "
        "undamped top a little), and a spaced pair of mics with the lid's reflection for its width. Voicing picks one "
        "of two grands, each voiced after its own recordings: Felt (round and warm) or Clear (brighter and more open). "
        "Mics sets the spacing, Lid the reflection, Strings the sympathetic ring.",
        16, true, 35.0f, 3);
    auto& p = info.params;
    // Pushed in the order of pMics to pMode, behind the list from makePianoInfo. The indices fit
    // as long as that list holds 15 entries, so an insertion there or here shifts what
    // getParamValue reads.
    p.push_back (ParamInfo ("mics", "Mics", 0.0f, 100.0f, 70.0f, 3, "%", false, 1.0f));
    p.push_back (ParamInfo ("lid", "Lid", 0.0f, 100.0f, 50.0f, 3, "%", false, 1.0f));
    p.push_back (ParamInfo ("strings", "Strings", 0.0f, 200.0f, 100.0f, 3, "%", false, 1.0f));
    auto mode = ParamInfo::makeChoice ("mode", "Voicing", { "Clear", "Felt" }, 1, 3, 2);
    mode.modulatable = false;
    p.push_back (mode);
    p.push_back (addOutputTrimParam (-2.0f));
    return info;
}

// One voice's microphone stage: a ring per side, tapped at a direct and a lid delay. The delays
// are worked out per note and kept until cachedNote differs.
struct MicBlock
{
    float left[ringSize], right[ringSize];
    int write = 0, cachedNote = -2;
    float leftDelay = 1.0f, rightDelay = 1.0f, leftLid = 1.0f, rightLid = 1.0f, lidGain = 0.0f, k = 0.0f;
    float leftState = 0.0f, rightState = 0.0f;

    void clear() noexcept
    {
        std::memset (left, 0, sizeof (left));
        std::memset (right, 0, sizeof (right));
        write = 0;
        // Voice notes are -1 when idle and 0 to 127 otherwise, so -2 matches none of them and the
        // next sample computes fresh delays.
        cachedNote = -2;
        leftState = rightState = 0.0f;
    }

    float read (const float* ring, float delay) const noexcept
    {
        // Counts back from the slot just written and interpolates. With write at 3 and a delay of
        // 5.25, pos wraps from -2.25 to 1021.75, giving a quarter of ring[1021] and three quarters
        // of ring[1022].
        float pos = (float) write - delay;
        while (pos < 0.0f)
            pos += ringSize;
        // The modulo also catches a tiny negative pos that float rounding lifts to exactly
        // ringSize.
        const int i = (int) pos % ringSize;
        const float t = pos - std::floor (pos);
        return ring[i] + (ring[(i + 1) % ringSize] - ring[i]) * t;
    }
};

// Adds two stages to PianoModel: a microphone stage per voice, and one string bank shared by the
// voices. The bank runs once per sample on the summed output of the sample before.
class GrandPianoModule : public PianoModel
{
public:
    enum { pMics = 15, pLid, pStrings, pMode };

    GrandPianoModule() : PianoModel (getGrandClearVoicing().data())
    {
        mics = std::make_unique<MicBlock[]> (maxVoices);
        std::fill (std::begin (voiceNotes), std::end (voiceNotes), -1);
    }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
        buildResonators();
    }

    void reset() override
    {
        PianoModel::reset();
        for (int v = 0; v < maxVoices; ++v)
            mics[v].clear();
        std::memset (state, 0, sizeof (state));
        std::memset (energies, 0, sizeof (energies));
        bankLeft = bankRight = 0.0f;
        excitation = totalEnergy = 0.0f;
        // Voice numbers lie below maxVoices, so the v <= lastVoice test in processVoice is sure to
        // pass next time.
        lastVoice = maxVoices; // the next call runs the bank
        bankRunner = -1;
    }

    void beginBlock() override
    {
        const int wanted = juce::jlimit (0, 1, (int) std::lround (knobs[(size_t) pMode]));
        if (wanted == loaded)
            return;
        // The constructor loads Clear, matching loaded = 0, so a knob at Felt takes effect on the
        // first block. The new voicing must be set before the rebuild, which reads its key tables.
        // Without a sample rate the rebuild is left to prepare.
        loaded = wanted;
        setVoicing ((wanted == 0 ? getGrandClearVoicing() : getGrandFeltVoicing()).data());
        if (sampleRate > 0.0)
            buildResonators();
    }

    void noteOn (int v, int note, bool retrigger) override
    {
        PianoModel::noteOn (v, note, retrigger);
        // Read by updateMic for the delays and by refreshKeys for the held keys. The note stays
        // here after key-up, until resetVoice puts back -1.
        voiceNotes[v] = juce::jlimit (0, 127, note);
    }

    void resetVoice (int v) override
    {
        PianoModel::resetVoice (v);
        if (mics != nullptr)
            mics[v].clear();
        voiceNotes[v] = -1;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        // A voice number that doesn't rise marks a new sample: in the calls 0, 2, 5, 0 the last
        // one starts it. This relies on voices being processed in ascending order, once each per
        // sample.
        if (v <= lastVoice)
            runBank (v);
        lastVoice = v;

        PianoModel::processVoice (v, in, out);
        float l = out[0].left, r = out[0].right;
        // Collected over the sample's voices and consumed by the next runBank, so the bank hears
        // them one sample late.
        excitation += (l + r) * 0.5f;

        auto& mic = mics[v];
        if (voiceNotes[v] != mic.cachedNote)
            updateMic (mic, voiceNotes[v]);
        mic.left[mic.write] = l;
        mic.right[mic.write] = r;
        const float directL = mic.read (mic.left, mic.leftDelay), directR = mic.read (mic.right, mic.rightDelay);
        const float lidL = 0.8f * mic.read (mic.left, mic.leftLid) + 0.2f * mic.read (mic.right, mic.leftLid);
        const float lidR = 0.8f * mic.read (mic.right, mic.rightLid) + 0.2f * mic.read (mic.left, mic.rightLid);
        // A one-pole low-pass dulls the reflection, while the direct tap stays unfiltered.
        mic.leftState += (lidL - mic.leftState) * mic.k;
        mic.rightState += (lidR - mic.rightState) * mic.k;
        mic.write = (mic.write + 1) % ringSize;
        l = mic.lidGain * mic.leftState + directL;
        r = mic.lidGain * mic.rightState + directR;
        // The bank's output belongs to the whole instrument, so one voice alone carries it; added
        // to several, it would grow with the chord.
        if (v == bankRunner)
        {
            l += bankLeft;
            r += bankRight;
        }
        out[0] = { l, r };
    }

private:
    // Runs when a voice meets a note other than the cached one, so Mics and Lid settings are
    // picked up then and not per sample.
    void updateMic (MicBlock& mic, int note) noexcept
    {
        mic.cachedNote = note;
        const double sr = sampleRate;
        const double d = juce::jlimit (-1.0, 1.0, (note - 64.0) / 40.0);
        const double b = getParamValue (pMics) / 100.0 * 0.0016 * sr;
        // Caps the left-right difference at a tenth (Felt) or a fifth (Clear) of the note's
        // period, so the fundamental stays within 36 or 72 degrees between the sides and still
        // adds up in mono.
        const double c = (loaded == 1 ? 0.1 : 0.2) / (440.0 * std::pow (2.0, (note - 69.0) / 12.0)) * sr;
        const double delay = juce::jlimit (-c, c, d * b);
        // The two delays differ by delay and sum to b + 2. At 48 kHz and Mics 70, b is 53.76: note
        // 24 gets 1 and 54.76 samples, while note 108 in Felt is capped at a difference of about
        // 1.15.
        mic.leftDelay = (float) ((delay + b) / 2.0 + 1.0);
        mic.rightDelay = (float) ((b - delay) / 2.0 + 1.0);
        mic.lidGain = getParamValue (pLid) / 100.0f * 0.75f;
        // The left reflection comes after 2.7 to 3.5 ms and the right after 3.9 to 4.7 ms, moving
        // in opposite directions across the keyboard.
        mic.leftLid = (float) (sr * (0.0031 + 0.0004 * d));
        mic.rightLid = (float) (sr * (0.0043 - 0.0004 * d));
        mic.k = (float) (1.0 - std::exp (-34557.52 / sr));
    }

    // Works out the per-key constants that depend on sample rate and voicing. Has to run again
    // when either changes; refreshKeys turns the results into rotations.
    void buildResonators() noexcept
    {
        const double sr = sampleRate;
        for (int a = 0; a < numKeys; ++a)
        {
            const int b = a + firstKey;
            const double f0 = noteToFrequency (b) * std::pow (2.0, keyTable (14, b) / 1200.0);
            const double inh = keyTable (7, b), h = keyTable (42, b);
            int count = 0;
            for (int n = 1; n <= harmonics; ++n)
            {
                const double f = n * f0 * std::sqrt (1.0 + inh * n * n);
                // Partials rise with n, so the first one over the limit ends the key. A key at 2
                // kHz keeps two at most, since its third lies at 6 kHz or above.
                if (f > juce::jmin (0.45 * sr, 5000.0))
                    break;
                step[a][n - 1] = (float) (juce::MathConstants<double>::twoPi * f / sr);
                decayRate[a][n - 1] = (float) (1.3 * ((f / 2000.0) * (f / 2000.0) * voicing[49] + h));
                harmonicGain[a][n - 1] = 1.0f / n;
                count = n;
            }
            harmonicCount[a] = count;
            const double u = juce::jlimit (-1.0, 1.0, (b - 64.0) / 40.0);
            // Equal-power panning from 13.5 degrees in the bass to 76.5 in the treble: the lowest
            // keys get about 0.97 left and 0.23 right.
            const double angle = (0.7 * u + 1.0) * juce::MathConstants<double>::pi / 4.0;
            panL[a] = (float) std::cos (angle);
            panR[a] = (float) std::sin (angle);
        }
        // Sustain is 0 or 1, so -1 forces refreshKeys past its early return, and a countdown of 0
        // makes the next runBank call it at once.
        sustainSeen = -1;
        keyCountdown = 0;
    }

    // Sets how each key decays and what it takes in, from the sounding notes and the pedal. The
    // ringing state is left alone, so a key that becomes damped fades instead of cutting off.
    void refreshKeys() noexcept
    {
        bool held[numKeys] = {};
        for (int note : voiceNotes)
            if (note >= firstKey && note < firstKey + numKeys)
                held[note - firstKey] = true;
        const int sustain = controllers != nullptr && controllers->sustain ? 1 : 0;
        if (sustain == sustainSeen && std::equal (std::begin (held), std::end (held), std::begin (snapshot)))
            return;
        sustainSeen = sustain;
        std::copy (std::begin (held), std::end (held), std::begin (snapshot));
        int highestDamped, unused;
        unpackInt32Pair (voicing[133], highestDamped, unused);
        const double sr = sampleRate;
        for (int a = 0; a < numKeys; ++a)
        {
            const bool undamped = sustain != 0 || a + firstKey > highestDamped;
            excitable[a] = undamped && ! held[a];
            for (int n = 0; n < harmonicCount[a]; ++n)
            {
                // Rates are per second: a held key's bank strings die within a few milliseconds
                // (1/400 s), as its own voice sounds that note, and damped ones in tens of
                // milliseconds (1/30 s).
                const double rate = held[a] ? 400.0 : undamped ? decayRate[a][n] : 30.0;
                const double e = std::exp (-rate / sr);
                rotation[a][n][0] = (float) (e * std::cos (step[a][n]));
                rotation[a][n][1] = (float) (e * std::sin (step[a][n]));
                inputGain[a][n] = (held[a] || ! undamped) ? 0.0f : harmonicGain[a][n] * (sustain != 0 ? 1.0f : 0.25f);
            }
        }
    }

    void runBank (int v) noexcept
    {
        const float c = excitation * 1e-5f * (getParamValue (pStrings) / 100.0f);
        // Cleared ahead of the early return below, so input can't pile up while the bank is
        // skipped.
        excitation = 0.0f;
        if (--keyCountdown < 0)
        {
            // The keys are checked once in 64 samples, also while the bank is silent, so a pedal
            // or note change may act up to 63 samples late.
            keyCountdown = 63;
            refreshKeys();
        }
        bankLeft = bankRight = 0.0f;
        bankRunner = v;
        if (getParamValue (pStrings) <= 0.0f || (std::abs (c) < 1e-9f && totalEnergy < 1e-12f))
            return;
        float left = 0.0f, right = 0.0f, total = 0.0f;
        for (int a = 0; a < numKeys; ++a)
        {
            // A key that takes no input and has faded out is skipped; an excitable one must run
            // even from rest.
            if (! excitable[a] && energies[a] < 1e-14f)
                continue;
            float energy = 0.0f, y = 0.0f;
            for (int n = 0; n < harmonicCount[a]; ++n)
            {
                auto& z = state[a][n];
                // Multiplies the state by a decaying rotation. Input enters the real part and
                // output is taken from the imaginary one, so a push starts from zero like a sine.
                const float zr = z[0] * rotation[a][n][0] - z[1] * rotation[a][n][1] + c * inputGain[a][n];
                const float zi = z[0] * rotation[a][n][1] + z[1] * rotation[a][n][0];
                z[0] = zr;
                z[1] = zi;
                energy += zr * zr + zi * zi;
                y += zi;
            }
            energies[a] = energy;
            total += energy;
            left += panL[a] * y;
            right += panR[a] * y;
        }
        totalEnergy = total;
        // Holds the bank within -1 to 1 a side, however many strings ring.
        bankLeft = std::tanh (0.6f * left);
        bankRight = std::tanh (0.6f * right);
    }

    std::unique_ptr<MicBlock[]> mics;
    int voiceNotes[maxVoices];
    // The last index is the real and imaginary part, of the resonator's state and of its
    // per-sample rotation.
    float state[numKeys][harmonics][2] = {}, rotation[numKeys][harmonics][2] = {};
    float step[numKeys][harmonics] = {}, decayRate[numKeys][harmonics] = {}, harmonicGain[numKeys][harmonics] = {};
    float inputGain[numKeys][harmonics] = {};
    int harmonicCount[numKeys] = {};
    float panL[numKeys] = {}, panR[numKeys] = {};
    bool snapshot[numKeys] = {}, excitable[numKeys] = {};
    float energies[numKeys] = {};
    float excitation = 0.0f, bankLeft = 0.0f, bankRight = 0.0f, totalEnergy = 0.0f;
    // lastVoice and bankRunner track the current sample, while keyCountdown and sustainSeen decide
    // when the rotations are renewed.
    int lastVoice = maxVoices, bankRunner = -1, keyCountdown = 0, sustainSeen = -1, loaded = 0;
};

} // namespace

BRIMVALE_REGISTER_MODULE (GrandPianoModule, makeGrandInfo)
