/*
 * Plays one wavetable voice at a time from a table generated out of a seed and two knob choices.
 * Knob changes, Roll and restored state lead to rebuildTable, which publishes a new table;
 * beginBlock takes it over, so processVoice reads one table for the whole block. Each sample adds
 * the Position knob, the scan offset and the Pos In signal into one table position, which
 * readTable turns into a value. The build lock covers the seed and the builder, while the scan and
 * phase arrays belong to the audio thread.
 */
#include "modules/osc/TranswaveModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/StateText.h"

using namespace brimvale;

namespace
{
// These values index the parameters by position, so their order must match the push_back calls in
// makeTranswaveInfo.
enum TranswaveParam
{
    pVolume,
    pArchetype,
    pFrames,
    pPosition,
    pPosDepth,
    pScanMode,
    pScanTime,
    pVoices,
    pGlide,
    pRoll
};
// Indices into the input frames of processVoice, in the order the two control ports are declared.
enum TranswaveInput
{
    inPos,
    inEnv
};

ModuleInfo makeTranswaveInfo()
{
    ModuleInfo info;
    info.id = "osc.transwave";
    info.name = "Transwave";
    info.category = soundGeneration;
    info.sortOrder = 19;
    info.description =
        "A wavetable oscillator whose table is generated, using Quillon's transwave generator: pick an archetype "
        "(Resonant Sweep, Formant, Bell Stack, Vocal Morph...) and Roll new seeds until one speaks. Position sets "
        "where "
        "a note starts in the table, Scan sweeps through it by itself, and Pos In adds modulation on top - a Curve CV "
        "or ADSR there is the classic transwave move. Band-limited, so bright tables stay clean up high.";
    info.ports = { PortInfo::controlIn ("posIn", "Pos In"), PortInfo::controlIn ("envIn", "Env In"),
                   PortInfo::midiIn ("addMidiIn", "Add Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 0));
    auto archetype = ParamInfo::makeChoice ("archetype", "Archetype", TranswaveModule::getArchetypeNames(), 0, 0, 3);
    // Archetype and Frames take effect only when a table is built, not per sample, so neither is
    // offered for modulation.
    archetype.modulatable = false;
    p.push_back (archetype);
    auto frames = ParamInfo::makeChoice ("frames", "Frames", { "Auto", "16", "32", "64", "128", "256" }, 0, 1, 2);
    frames.modulatable = false;
    p.push_back (frames);
    p.push_back (ParamInfo ("position", "Position", 0.0f, 100.0f, 0.0f, 2, "%"));
    p.push_back (ParamInfo ("posDepth", "Pos Mod", -100.0f, 100.0f, 100.0f, 2, "%"));
    p.push_back (
        ParamInfo::makeChoice ("scanMode", "Scan", { "Off", "Forward", "Backward", "Ping-Pong", "Once" }, 1, 1, 3));
    p.push_back (ParamInfo ("scanTime", "Scan Time", 0.05f, 30.0f, 2.0f, 2, "s", true));
    p.push_back (voicesParam (2));
    p.push_back (glideParam (1000.0f, 3));
    p.push_back (ParamInfo::makeButton ("roll", "Roll", 0, 1));
    return info;
}
} // namespace

const juce::StringArray& TranswaveModule::getArchetypeNames()
{
    static const juce::StringArray names { "Auto",          "Resonant Sweep", "Formant",         "Bell Stack",
                                           "Analog Smooth", "Unrelated",      "Hollow",          "Comb Groove",
                                           "Organ Drawbar", "Metallic Sweep", "Inharmonic Bell", "Spectral Grit",
                                           "Vocal Morph" };
    return names;
}

TranswaveModule::TranswaveModule()
{
    rebuilder = std::make_unique<Rebuilder> (*this);
    tableBuilder = generateTranswaveTable;
    // Ping-Pong multiplies its step by this value, so the zero the array starts with would hold
    // the scan still.
    for (auto& d : scanDirection)
        d = 1;
    // The descriptor is attached after construction; its defaults are "Auto" and "Auto".
    if (auto table = tableBuilder (seed, 0, 0))
        tables.publish (std::move (table));
}

// The audio side lets go first, then the trigger that could rebuild, then the
// tables only the message thread ever held.
TranswaveModule::~TranswaveModule()
{
    rebuilder->cancel();
    tables.releaseCurrent();
    rebuilder.reset();
    tables.releaseAll();
}

// Holds the build lock from reading the knobs to publishing, so two threads cannot interleave
// their builds or publish a table for a seed that has just been replaced.
void TranswaveModule::rebuildTable()
{
    const juce::ScopedLock built (tables.getBuildLock());
    const int archetype = (int) std::round (getKnobValue ("archetype"));
    const int frames = (int) std::round (getKnobValue ("frames"));

    // The comparison uses the requested choices, not the archetype they resolved to. With "Auto"
    // both sides hold 0, so an unchanged seed needs no second build.
    if (auto pending = tables.getPending())
        if (pending->seed == seed && pending->archetype == archetype && pending->frames == frames)
            return;

    // A builder that returns null leaves the published table in place.
    if (tableBuilder)
        if (auto table = tableBuilder (seed, archetype, frames))
            tables.publish (std::move (table));
}

void TranswaveModule::roll()
{
    std::uint32_t next = 0;
    // Zero is not used as a seed: setSeed turns it into 1 and restoreExtraState ignores it, so the
    // draw repeats until it is non-zero.
    while (next == 0)
        next = (std::uint32_t) juce::Random::getSystemRandom().nextInt();
    // rebuildTable takes the same lock again, which works because a JUCE CriticalSection is
    // re-entrant. Holding it here keeps the new seed and its table together.
    const juce::ScopedLock built (tables.getBuildLock());
    seed = next;
    rebuildTable();
}

void TranswaveModule::setParameter (const juce::String& id, float value)
{
    // The value is stored before the trigger because the rebuild reads the knobs back.
    SynthModule::setParameter (id, value);
    if (id == "archetype" || id == "frames")
        rebuilder->trigger();
}

void TranswaveModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "roll")
        roll();
}

std::unique_ptr<juce::Component> TranswaveModule::createExtraContentComponent()
{
    // Brings the published table in line with the knobs first, so the display does not open on an
    // older one while a triggered rebuild is waiting.
    rebuildTable();
    return createTranswaveDisplay (*this);
}

// The default seed is saved as "TW1 23063". Archetype and Frames are ordinary parameters and are
// not repeated here.
juce::String TranswaveModule::saveExtraState() const { return "TW1 " + juce::String ((juce::uint64) seed); }

void TranswaveModule::restoreExtraState (const juce::String& text)
{
    const auto tokens = brimvale::splitStateText (text, ' ', 2, true);
    const juce::ScopedLock built (tables.getBuildLock());
    if (tokens.size() >= 2 && tokens[0] == "TW1")
    {
        // The leading decimal number (an optional sign, then digits), taken
        // modulo 2^32 as an unsigned value; text that is no number reads as 0.
        auto text = tokens[1].getCharPointer();
        const bool negative = *text == '-';
        if (*text == '-' || *text == '+')
            ++text;
        std::uint32_t value = 0;
        while (*text >= '0' && *text <= '9')
        {
            // Unsigned arithmetic wraps, so "4294967297" reads as 1, and "-1" becomes 4294967295
            // through the negation below.
            value = value * 10u + (std::uint32_t) (*text - '0');
            ++text;
        }
        if (negative)
            value = 0u - value;
        if (value != 0)
            seed = value;
    }
    // Runs even when the text was not recognised; the old seed then stays and the table follows
    // the current knobs.
    rebuildTable();
}

//==============================================================================
void TranswaveModule::beginBlock()
{
    tables.takeOver();
    // When no voice wrote a position since the last block, the display falls back to the knob. The
    // size check covers the time before the parameters are attached.
    if (! positionWritten && (size_t) pPosition < knobs.size())
        displayedPosition.store (juce::jlimit (0.0f, 1.0f, getParamValue (pPosition) * 0.01f),
                                 std::memory_order_relaxed);
    positionWritten = false;
}

void TranswaveModule::noteOn (int voice, int note, bool retrigger)
{
    voices.noteOn (*this, voice, note, true);
    // With retrigger set, the wave and the scan run on from where they are; otherwise both start
    // again from zero.
    if (! retrigger)
    {
        tablePhase[voice] = scanPhase[voice] = 0.0;
        scanDirection[voice] = 1;
    }
}

void TranswaveModule::resetVoice (int voice)
{
    voices.resetVoice (voice, true, true);
    tablePhase[voice] = scanPhase[voice] = 0.0;
    scanDirection[voice] = 1;
}

// Computes one sample. A voice that has no gain to play, or a module without a table, gives
// silence before pitch, scan or phase move.
void TranswaveModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    const float fadeGain = voices.headGain (voice, sampleRate);
    const Table* table = tables.getCurrent();
    if (fadeGain < 0.0f || table == nullptr)
    {
        out[0] = {};
        return;
    }

    const double f = frequencies.get (voice, voices.nextPitch (*this, voice));

    const int mode = (int) std::round (getParamValue (pScanMode));
    double offset = 0.0;
    if (mode >= 1 && mode <= 4)
    {
        // One pass over the table takes Scan Time: 2 s at 48 kHz gives a step of 1/96000 per
        // sample. The floor keeps a zero or negative time out of the division.
        const double step = 1.0 / (juce::jmax ((double) getParamValue (pScanTime), 0.01) * sampleRate);
        double& p = scanPhase[voice];
        switch (mode)
        {
            // Ping-Pong reflects the overshoot instead of clamping it: 1.002 becomes 0.998 and the
            // direction turns to -1. A full round trip takes twice the Scan Time.
            case 3:
                p += scanDirection[voice] * step;
                if (p >= 1.0)
                {
                    p = 2.0 - p;
                    scanDirection[voice] = -1;
                }
                if (p <= 0.0)
                {
                    p = -p;
                    scanDirection[voice] = 1;
                }
                offset = p;
                break;
            // Once stops at 1 and stays there until the scan phase is set back.
            case 4:
                p = juce::jmin (p + step, 1.0);
                offset = p;
                break;
            case 1:
                p = wrapPhase (p + step);
                offset = p;
                break;
            // Backward counts up like Forward but subtracts. From Position 0 a phase of 0.25 gives
            // -0.25, which the wrap below turns into 0.75.
            default:
                p = wrapPhase (p + step);
                offset = -p;
                break;
        }
    }

    // A huge or non-finite Pos In must not reach the frame index.
    double x = getParamValue (pPosition) * 0.01 + offset
               + getParamValue (pPosDepth) * (double) finiteOr0 (in[inPos].left) * 0.01;
    // Positive infinity goes to the end of the table; NaN and negative infinity go to its start,
    // since NaN > 0 is false.
    if (! std::isfinite (x))
        x = x > 0.0 ? 1.0 : 0.0;
    // Forward and Backward loop round the table while the other modes stop at its ends. At
    // Position 80 % an offset of 0.3 gives 0.1 with Forward but 1.0 with Ping-Pong.
    if (mode == 1 || mode == 2)
        x = wrapPhase (x);
    const float position = juce::jlimit (0.0f, 1.0f, (float) x);

    // Voice 0, voices with their gate on and the first voice of a block may write; the latest
    // write is the one shown.
    if (voice == 0 || voices.fade.gates[voice] || ! positionWritten)
    {
        displayedPosition.store (position, std::memory_order_relaxed);
        positionWritten = true;
    }

    tablePhase[voice] = wrapPhase (tablePhase[voice] + f / sampleRate);
    const float value = readTable (*table, position, f, tablePhase[voice]);

    const float amplitude = voices.amplitude (*this, voice, inEnv, in);
    const float y = getParamValue (pVolume) * (value * amplitude) * fadeGain;
    out[0] = { y, y };
}

// Interpolates twice: between neighbouring samples inside a frame, then between the two frames
// around the position.
float TranswaveModule::readTable (const Table& table, double x, double frequency, double phase) const noexcept
{
    const int frames = juce::jmin (table.frameCount, (int) table.frameData.size());
    if (frames <= 0)
        return 0.0f;

    // At 48 kHz the limit is 21600 Hz. A 100 Hz note skips level 2 (255 harmonics, 25500 Hz) and
    // takes level 3 (127 harmonics, 12700 Hz).
    const int j = Table::levelForFrequency (frequency, sampleRate);

    // With 64 frames, x = 0.5 gives h = 31.5, an even mix of frames 31 and 32. At x = 1 both
    // indices are 63, so nothing past the last frame is read.
    const double h = (frames - 1) * x;
    const int i0 = juce::jlimit (0, frames - 1, (int) h);
    const int i1 = juce::jmin (i0 + 1, frames - 1);

    auto read = [j, phase] (const Table::Frame& frame) {
        const auto& c = frame.levels[(size_t) j];
        const int n = (int) c.size();
        if (n == 0)
            return 0.0f;
        // The neighbour of the last sample is the first, which closes the cycle. With n = 256 and
        // phase 0.999, y is 255.744, so samples 255 and 0 are mixed.
        const double y = n * phase;
        const int k = juce::jlimit (0, n - 1, (int) y);
        return c[(size_t) k] + (c[(size_t) ((k + 1) % n)] - c[(size_t) k]) * (float) (y - std::floor (y));
    };
    const float r0 = read (table.frameData[(size_t) i0]);
    const float r1 = read (table.frameData[(size_t) i1]);
    return r0 + (r1 - r0) * (float) (h - i0);
}

BRIMVALE_REGISTER_MODULE (TranswaveModule, makeTranswaveInfo)
