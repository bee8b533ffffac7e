/*
 * Repeats a single note as a MIDI source that needs no key input. Each getNotes call counts as one
 * sample: it adds 1 / sr to elapsed and then reports a release, a strike or nothing. heldNote and
 * releasedEarly carry the state between calls and decide which of these can come next. The
 * enumerators of Param are positions in info.params, so the two lists must keep the same order.
 */
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"

namespace
{
enum Param
{
    pNote,
    pRenew,
    pFade
};

ModuleInfo makeAlwaysMidiInfo()
{
    ModuleInfo info;
    info.id = "util.alwaysmidi";
    info.name = "Always Midi";
    info.description = "Holds one note down forever, so a generator sounds with nobody at the keyboard. Patch its Midi "
                       "Out into a generator's Add Midi In or into a Midi Add's Midi In to drone a whole chord. Renew "
                       "re-triggers the note rather than holding it, which is what keeps envelopes and one-shot "
                       "voices like Pluck or Kick alive; it is the drone's pulse.";
    info.category = utilities;
    info.sortOrder = 23;
    info.ports = { PortInfo::midiOut() };

    info.params.push_back (ParamInfo::makeStepped ("note", "Note", getMidiNoteNames(), 48, 0));
    info.params.push_back ({ "renew", "Renew", 0.05f, 30.0f, 2.0f, 1, "s", true });
    info.params.push_back ({ "fade", "Fade", 1.0f, 500.0f, 20.0f, 1, "ms", true });
    return info;
}
} // namespace

// Strikes one note every Renew seconds, releasing it Fade before the next
// strike; a changed Note takes effect at the next strike.
class AlwaysMidiModule : public brimvale::SynthModule
{
public:
    void reset() override
    {
        // -1 means nothing has been struck yet, so the next getNotes call skips the timing and
        // strikes at once.
        heldNote = -1;
        elapsed = 0.0;
        releasedEarly = false;
    }
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }

    void getNotes (double sr, int& noteOn, int& noteOff) override
    {
        noteOn = -1;
        noteOff = -1;
        const int n = juce::jlimit (0, 127, (int) getParamValue (pNote));
        if (heldNote >= 0)
        {
            elapsed += 1.0 / sr;
            const double period = juce::jmax ((double) getParamValue (pRenew), 0.02);
            // The gap is at most half the period, so a short Renew still sounds: 0.05 s with a
            // Fade of 500 ms releases at 0.025 s and strikes at 0.05 s.
            const double gap = juce::jlimit (0.0, period / 2.0, getParamValue (pFade) * 0.001);
            if (! releasedEarly)
            {
                if (elapsed >= period - gap)
                {
                    noteOff = heldNote;
                    releasedEarly = true;
                }
                // Returning even after a release leaves the strike to a later call, so a zero gap
                // still separates the two.
                return;
            }
            if (elapsed < period)
                return;
        }
        noteOn = n;
        releasedEarly = false;
        elapsed = 0.0;
        // Remembered so that the release names the pitch struck here, even if Note has moved
        // since.
        heldNote = n;
    }

private:
    int heldNote = -1;
    double elapsed = 0.0;
    bool releasedEarly = false;
};

BRIMVALE_REGISTER_MODULE (AlwaysMidiModule, makeAlwaysMidiInfo)
