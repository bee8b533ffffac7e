/*
 * Keeps a list of held notes and turns it into a timed sequence. The held-note calls edit only the
 * list; getNotes, called once per sample, advances a step phase from the tempo, and when that
 * phase wraps it builds the note pattern afresh and picks the next entry. Between steps it watches
 * for the gate point and ends the sounding note there.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "util.arp": walks through its held notes in time, reporting per sample at
// most one note to stop and one to start. Fed only through its held-note
// operations.
class ArpModule : public SynthModule
{
public:
    static constexpr int maxHeld = 128;

    ArpModule() { random.setSeedRandomly(); }

    void reset() override
    {
        lastNote = -1;
        heldCount = 0;
        stepIndex = 0;
        stepPhase = 0.0;
        goingUp = true;
        noteOffSent = true;
    }
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }

    // Returns the note's position in the list. A duplicate returns its existing position, and a
    // full list drops the note and returns maxHeld.
    int addHeldNote (int note) override
    {
        for (int i = 0; i < heldCount; ++i)
            if (held[i] == note)
                return i;
        if (heldCount >= maxHeld)
            return maxHeld;
        held[heldCount] = note;
        return heldCount++;
    }

    int removeHeldNote (int note) override
    {
        if (heldCount == 0)
            return 0;
        for (int i = 0; i < heldCount; ++i)
            if (held[i] == note)
            {
                // Closing the gap keeps the order of playing, which the As Played mode relies on.
                std::copy (held + i + 1, held + heldCount, held + i);
                --heldCount;
                return i;
            }
        // A note that isn't held returns the count, one past the last valid position.
        return heldCount;
    }

    // The sounding note is not cut here; the next getNotes call finds the list empty and reports
    // its stop.
    void clearHeldNotes() override { heldCount = 0; }

    void getNotes (double sr, int& noteOff, int& noteOn) override
    {
        // -1 means no event on this sample.
        noteOn = noteOff = -1;
        if (iDivision < 0)
        {
            iDivision = getParameterIndex ("division");
            iMode = getParameterIndex ("mode");
            iOctaves = getParameterIndex ("octaves");
            iGate = getParameterIndex ("gate");
            iSwing = getParameterIndex ("swing");
        }
        if (heldCount == 0)
        {
            // Forgetting lastNote afterwards makes this stop go out once, not on each sample while
            // the list is empty.
            if (lastNote >= 0)
                noteOff = lastNote;
            lastNote = -1;
            goingUp = true;
            stepPhase = 0.0;
            stepIndex = 0;
            return;
        }
        // Step lengths in quarter notes, in the order of the division choices in makeArpInfo; the
        // two lists must change together.
        static const double beats[12] = {
            4, 2, 1, 2.0 / 3.0, 1.5, 0.5, 1.0 / 3.0, 0.75, 0.25, 1.0 / 6.0, 0.375, 0.125
        };
        // A tempo of 1 or less falls back to 120. There a 1/16 step is 0.5 * 0.25 = 0.125 s, or
        // 6000 samples at 48 kHz.
        const double T = tempo > 1.0 ? tempo : 120.0;
        double seconds = 60.0 / T * beats[juce::jlimit (0, 11, (int) getModulated (iDivision))];
        const double s = getModulated (iSwing) * 0.01 * 0.5;
        // Alternate steps are stretched and shortened by the same amount, so a pair keeps its
        // length: 50 % swing turns two 125 ms steps into 156.25 and 93.75 ms.
        if (s > 0.0)
            seconds *= (stepCount & 1) ? 1.0 - s : 1.0 + s;
        stepPhase += 1.0 / (std::max (seconds, 0.0005) * sr);

        if (stepPhase >= 1.0)
        {
            // Keeping the fraction carries the overshoot into the next step, so rounding to whole
            // samples doesn't add up to drift.
            stepPhase -= std::floor (stepPhase);
            // A note whose gate hasn't closed ends on the same sample as the next one starts.
            if (lastNote >= 0 && ! noteOffSent)
                noteOff = lastNote;
            const int m = (int) getModulated (iMode);
            const int o = juce::jlimit (1, 4, (int) getModulated (iOctaves));
            int source[maxHeld];
            std::copy (held, held + heldCount, source);
            // Mode 4 is As Played, so it alone keeps the unsorted order.
            if (m != 4)
                std::sort (source, source + heldCount);
            int pattern[maxHeld * 4];
            int j = 0;
            // Repeats the chord octave by octave and leaves out notes above 127: 60 and 120 over
            // two octaves give 60, 120, 72.
            for (int k = 0; k < o; ++k)
                for (int i = 0; i < heldCount; ++i)
                    if (source[i] + 12 * k <= 127)
                        pattern[j++] = source[i] + 12 * k;
            int note = -1;
            if (j >= 1)
            {
                // Adding j - 1 steps back by one without a negative remainder.
                if (m == 1)
                    stepIndex = (stepIndex + j - 1) % j;
                else if (m == 2)
                {
                    // The end notes are not repeated: four entries run 0, 1, 2, 3, 2, 1, 0, 1.
                    if (j == 1)
                        stepIndex = 0;
                    else if (goingUp)
                    {
                        ++stepIndex;
                        if (stepIndex >= j - 1)
                        {
                            stepIndex = j - 1;
                            goingUp = false;
                        }
                    }
                    else
                    {
                        const int was = stepIndex;
                        --stepIndex;
                        if (was == 1 || stepIndex < 0)
                        {
                            stepIndex = 0;
                            goingUp = true;
                        }
                    }
                }
                else if (m == 3)
                    stepIndex = random.nextInt (j);
                else
                    stepIndex = (stepIndex + 1) % j;
                // The index can lie beyond the pattern after keys are released, so it is limited
                // before the read.
                note = pattern[juce::jlimit (0, j - 1, stepIndex)];
            }
            noteOn = note;
            ++stepCount;
            lastNote = note;
            noteOffSent = false;
        }
        else if (lastNote >= 0 && ! noteOffSent && stepPhase >= getModulated (iGate) * 0.01)
        {
            // At 50 % the note stops halfway through the step. At 100 % the phase wraps first, so
            // the stop comes with the next step instead.
            noteOff = lastNote;
            noteOffSent = true;
        }
    }

private:
    int held[maxHeld] = {};
    int heldCount = 0;
    int lastNote = -1;
    int stepIndex = 0;
    juce::int64 stepCount = 0;
    double stepPhase = 0.0;
    bool goingUp = true, noteOffSent = true;
    juce::Random random;
    int iDivision = -1, iMode = -1, iOctaves = -1, iGate = -1, iSwing = -1;
};

namespace
{
ModuleInfo makeArpInfo()
{
    auto m =
        describe ("util.arp", "Arp", 4, 22,
                  "Holds whatever chord you play and walks through it in time, from the host tempo. Patch its Midi "
                  "Out into a generator's Add Midi In and that generator hears ONLY the arpeggio - the difference "
                  "from Midi Add, which layers notes on top of those you play. Generators with nothing patched keep "
                  "playing the chord, so one Arp'd Oscillator over one plain pad is a two-cable trick.");
    m.ports = { PortInfo::output ("midiOut", "Midi Out", 2) };
    static const juce::StringArray divisions { "1/1",  "1/2",  "1/4",  "1/4T",  "1/4.",  "1/8",
                                               "1/8T", "1/8.", "1/16", "1/16T", "1/16.", "1/32" };
    // The order of the modes gives the numbers getNotes tests, from 0 for Up to 4 for As Played.
    m.params = {
        ParamInfo::stepped ("division", "Rate", divisions, 8, 0),
        ParamInfo::choice ("mode", "Mode", { "Up", "Down", "Up/Down", "Random", "As Played" }, 0, 0),
        ParamInfo::continuous ("octaves", "Octaves", 1.0f, 4.0f, 1.0f, 1, {}, false, 1.0f),
        ParamInfo::continuous ("gate", "Gate", 5.0f, 100.0f, 50.0f, 1, "%"),
        ParamInfo::continuous ("swing", "Swing", 0.0f, 75.0f, 0.0f, 1, "%"),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (arpRegistered, ::brvl_wavelorn::ArpModule, ::brvl_wavelorn::makeArpInfo)
