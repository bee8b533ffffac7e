/*
 * Builds a plucked string for each voice from a delay line that feeds back on itself. restart only
 * requests a burst; processVoice then mixes one period of low-passed noise into the loop, reads
 * the line one period back, damps and scales what it read, and writes the sum to the line and the
 * output. Pitch sets the read distance, so the loop's length is the string's tuning. clearVoice
 * empties a voice's line and state, while restart leaves the old ring in place.
 */
#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "modules/physical/TriggeredVoices.h"

#include <vector>

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
// Same order as the first four parameters pushed in makePluckInfo; the two must change together.
enum PluckParam { pNote, pDecay, pDamp, pColor };
// The period is capped at 8190 so that both samples of the interpolated read stay inside the line.
constexpr int lineLength = 8192;

ModuleInfo makePluckInfo()
{
    ModuleInfo info;
    info.id = "osc.pluck";
    info.name = "Pluck";
    info.category = soundGeneration;
    info.sortOrder = 6;
    info.description =
        "Karplus-Strong plucked string: A noise burst exciting a tuned feedback delay line with damping in the loop. "
        "Played from the keyboard it is fully polyphonic; Trig In takes a Clock, Euclid or Step Seq gate, and Pitch In "
        "takes a Step Seq's Pitch Out or KeyTrack directly (both use the same semitones/60 scaling). Midi In plays it "
        "from notes (Keyboard Midi, Piano Roll...): each note plucks at that pitch, alongside Trig In.";
    info.ports = triggeredPorts ("trigIn", "Trig In", "pitchIn", "Pitch In");
    auto& p = info.params;
    p.push_back (ParamInfo::makeStepped ("note", "Note", getMidiNoteNames(), 60, 0));
    p.push_back (logParam ("decay", "Decay", 50.0f, 10000.0f, 2000.0f, 0, "ms"));
    p.push_back (linParam ("damp", "Damp", 0.0f, 100.0f, 30.0f, 0, "%"));
    p.push_back (linParam ("color", "Color", 0.0f, 100.0f, 80.0f, 0, "%"));
    p.push_back (voicesParam (1));
    p.push_back (addOutputTrimParam (-3.0f));
    return info;
}
} // namespace

class PluckModule : public TriggeredVoiceModule
{
public:
    PluckModule()
    {
        for (auto& line : lines)
            line.assign (lineLength, 0.0f);
    }

    // The string rings for its decay time plus 0.2 s: 2000 ms gives 2.2 s.
    double getReleaseSeconds() const override { return getParamValue (pDecay) * 0.001 + 0.2; }

    void noteOff (int v) override { limiterNoteOff (v); }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        const float gain = voiceHead (v, in, out);
        if (gain < 0.0f)
            return;

        const int n = note[v] >= 0 ? note[v] : (int) getParamValue (pNote);
        // The pitch input counts 60 semitones per unit, so 0.2 raises the note by an octave.
        const double f = juce::jlimit (20.0, 8000.0, frequencies.get (v, finiteOr0 (in[1].left) * 60.0 + n));
        const double period = juce::jlimit (2.0, 8190.0, sampleRate / f);

        float e = 0.0f;
        // -1 becomes a whole period of noise samples: 440 Hz at 48000 gives 109.
        if (burstLeft[v] == -1)
            burstLeft[v] = (int) period;
        if (burstLeft[v] > 0)
        {
            --burstLeft[v];
            colour[v] += (noise() - colour[v]) * (getParamValue (pColor) * 0.0095f + 0.05f);
            e = colour[v];
        }

        float* line = lines[(size_t) v].data();
        // With writeIndex 10 and period 109.09, q wraps from -99.09 to 8092.91, and the read mixes
        // 9% of sample 8092 with 91% of 8093.
        double q = writeIndex[v] - period;
        while (q < 0.0)
            q += lineLength;
        const int i = (int) q % lineLength;
        const float t = (float) (q - std::floor (q));
        const float s = line[i] * (1.0f - t) + line[(i + 1) % lineLength] * t;

        const float w = juce::jlimit (0.02f, 1.0f, 1.0f - getParamValue (pDamp) * 0.0095f);
        loop[v] += (s - loop[v]) * w;
        // Loss per round trip, chosen so that the level falls to 0.001 after the decay time. At
        // 2000 ms, 440 Hz and 48000 Hz it is about 0.992; the 0.9999 cap keeps the loop from
        // sustaining forever.
        const double d = juce::jlimit (0.0, 0.9999,
                                       std::pow (0.001, period / juce::jmax (getParamValue (pDecay) * 0.001 * sampleRate, 1.0)));
        const float y = (float) d * loop[v] + e;
        line[writeIndex[v]] = y;
        writeIndex[v] = (writeIndex[v] + 1) % lineLength;
        writeMono (out, y * gain);
    }

protected:
    void restart (int v, int n) override
    {
        note[v] = n;
        burstLeft[v] = -1;
    }

    void clearVoice (int v) override
    {
        std::fill (lines[(size_t) v].begin(), lines[(size_t) v].end(), 0.0f);
        // A negative note makes processVoice follow the Note parameter until restart sets one.
        note[v] = -1;
        writeIndex[v] = burstLeft[v] = 0;
        loop[v] = colour[v] = 0.0f;
    }

private:
    std::vector<float> lines[maxVoices];
    FrequencyCache frequencies;
    int writeIndex[maxVoices] = {}, burstLeft[maxVoices] = {}, note[maxVoices] = {};
    float loop[maxVoices] = {}, colour[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (PluckModule, makePluckInfo)
