/*
 * Plays a stored wavetable as a per-voice oscillator and keeps that table in the patch as text. On
 * the message thread installTable checks and cleans the frames, builds their band-limited levels
 * and publishes the result; restoreExtraState ends in the same call, so samples from a patch pass
 * the same checks. For each sample processVoice takes the current table, advances the voice's
 * phase, works out the frame position and calls readTable for the two sides. A voice without a
 * table stays silent.
 */
#include "hosted/quillon/modules/QuillonOscModule.h"

#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "engine/ModuleState.h"
#include "hosted/quillon/engine/QuillonTables.h"
#include "hosted/quillon/modules/QuillonStageModules.h"
#include "hosting/PatchPlacer.h"

#include <cmath>
#include <cstring>

namespace brvl_quillon
{
namespace
{
// These values index info.params and the ports in makeQuillonOscInfo, so both orders must stay the
// same; a parameter inserted in one list alone would shift the later reads to the wrong knob.
enum OscParam { pOsc, pPosition, pPan, pEngine, pInterp, pGrit, pBits, pSmooth, pWidth, pPhase, pGritVintage };
enum OscInput { inPitch, inPos, inAmp };
enum OscOutput { outAudio, outRaw };

// First token of the saved text. restoreExtraState ignores text with another one, so changing it
// drops the tables of patches already saved.
constexpr const char* stateTag = "qlnosc1";
} // namespace

ModuleInfo makeQuillonOscInfo()
{
    using brimvale::plugins::makeOffOnParam;
    auto info = quillonModuleInfo ("osc", "Osc", soundGeneration, 2);
    info.description = "A Quillon transwave oscillator: it plays its wavetable (kept in the patch) at the frame its "
                       "Pos In names, the way Quillon reads it - Vintage (the hardware's plain reads, with GRIT) or "
                       "Clean (band-limited). Pitch In is semitones / 60 from the played note, Amp In its loudness "
                       "(a Quillon - Voice drives all three). Raw Out is the wave before Amp and Pan, for the Ring.";
    info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::controlIn ("posIn", "Pos In"),
                   PortInfo::controlIn ("ampIn", "Amp In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::audioOut ("rawOut", "Raw Out") };
    auto osc = ParamInfo::makeChoice ("osc", "Osc", { "1", "2" }, 0, 0, 1);
    osc.modulatable = false;
    info.params = { osc,
                    ParamInfo ("position", "Position", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo ("pan", "Pan", -1.0f, 1.0f, 0.0f, 0),
                    ParamInfo::makeChoice ("engine", "Engine", { "Vintage", "Clean" }, 0, 1, 1),
                    makeOffOnParam ("interp", "Interp", 1, 1),
                    ParamInfo ("grit", "Grit", 0.0f, 1.0f, 0.0f, 1),
                    ParamInfo ("bits", "Bits", 4.0f, 16.0f, 16.0f, 2),
                    ParamInfo ("smooth", "Smooth", 0.0f, 1.0f, 0.0f, 2),
                    ParamInfo ("width", "Width", 0.0f, 1.0f, 0.5f, 2),
                    ParamInfo ("phase", "B Phase", 0.0f, 1.0f, 0.0f, 2),
                    makeOffOnParam ("gritVintage", "Grit Vtg", 1, 1) };
    return info;
}

QuillonOscModule::~QuillonOscModule() { tables.releaseAll(); }

// Publishing is the last step, so a refusal leaves the present table in place. An empty set of
// frames is accepted: it silences the voices and saves as no state.
bool QuillonOscModule::installTable (WaveFrames frames, int frameLength)
{
    constexpr float maxSampleMagnitude = 1.0e4f;
    frameLength = std::max (frameLength, 1);
    for (auto& f : frames)
    {
        if ((int) f.size() != frameLength)
            return false;
        // A sample that is not finite reads 0; one far outside any real
        // table's range is held, or the band-limited copies (sums over the
        // whole frame) and the read would overflow to infinity.
        for (auto& s : f)
            s = std::isfinite (s) ? juce::jlimit (-maxSampleMagnitude, maxSampleMagnitude, s) : 0.0f;
    }
    auto table = std::make_shared<SlotContent>();
    table->frames = std::move (frames);
    table->cycle = frameLength;
    // Built from table->frames because the parameter has been moved from, and before publish
    // because the audio thread may read the table from then on.
    if (table->numFrames() > 0)
        table->tables = obtainMipTables (table->frames, frameLength);
    tables.publish (std::move (table));
    return true;
}

void QuillonOscModule::noteOn (int voice, int note, bool retrigger)
{
    if (voice < 0 || voice >= maxVoices)
        return;
    // processVoice notices a changed note by comparing it with lastNote. Without retrigger the
    // phase runs on, so a tied note does not jump in the wave.
    voiceNote[voice] = juce::jlimit (0, 127, note);
    if (retrigger)
        readPhase[voice] = 0.0;
}

void QuillonOscModule::resetVoice (int voice)
{
    if (voice >= 0 && voice < maxVoices)
        readPhase[voice] = 0.0;
}

// Reads one sample at phase x (0 up to, not including, 1), then applies the edge fade and the bit
// reduction to either kind of read. A clean read without levels or pitch falls back to the plain
// one.
float QuillonOscModule::readTable (const SlotContent& t, float framePos, double x, double frequency, bool clean,
                                   bool interp, float smooth, float bits) const noexcept
{
    float r = 0.0f;
    bool read = false;
    if (clean && t.tables != nullptr && frequency > 0.0 && ! t.tables->empty())
    {
        r = sampleMipTables (*t.tables, bandLimitLevel (frequency, sampleRate), framePos, x);
        read = true;
    }
    const int n = t.numFrames(), L = t.cycle;
    if (! read && n > 0 && L >= 1)
    {
        // Position 2.25 blends frames 2 and 3 with tt = 0.25. At the last frame b is held to a, so
        // the blend stays inside the table.
        const int last = n - 1;
        const int i = (int) framePos;
        const int a = i < 0 ? 0 : std::min (last, i);
        const int b = i < 0 ? std::min (last, 1) : juce::jlimit (0, last, a + 1);
        const float tt = framePos - (float) a;
        const auto& A = t.frames[(size_t) a];
        const auto& B = t.frames[(size_t) b];
        if (interp)
        {
            // The position in the frame is kept as a 32-bit float, as the vintage
            // read has it: its fraction is what that float holds.
            const float s = (float) ((double) L * x);
            // With 256 samples, x = 0.3 gives s = 76.8: samples 76 and 77, blended by 0.8. The
            // modulo joins sample 255 to sample 0 and catches an s that rounds up to 256 when x is
            // just under 1.
            const int k = (int) s;
            const float u = s - (float) k;
            const int j = ((k % L) + L) % L, j2 = (j + 1) % L;
            const float va = A[(size_t) j] + (A[(size_t) j2] - A[(size_t) j]) * u;
            const float vb = B[(size_t) j] + (B[(size_t) j2] - B[(size_t) j]) * u;
            r = va + (vb - va) * tt;
        }
        else
        {
            // Interp off holds the sample within the cycle; neighbouring frames are still blended.
            const int j = juce::jlimit (0, L - 1, (int) ((double) L * x) % L);
            r = A[(size_t) j] + (B[(size_t) j] - A[(size_t) j]) * tt;
        }
    }
    if (smooth > 0.001f)
    {
        // At smooth 1 the first and last 15% of the cycle fade towards the seam: x = 0.03 is
        // scaled by 0.03 / 0.15 = 0.2.
        const double w = smooth * 0.15;
        if (x < w)
            r *= (float) (x / w);
        else if (x > 1.0 - w)
            r *= (float) ((1.0 - x) / w);
    }
    if (bits < 15.9f)
    {
        // 4 bits give q = 15, so 0.5 becomes round (7.5) / 15 = 8 / 15, about 0.533.
        const float q = std::exp2 (bits) - 1.0f;
        r = std::round (q * r) / q;
    }
    return r;
}

void QuillonOscModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    out[outAudio] = {};
    out[outRaw] = {};
    if (voice < 0 || voice >= maxVoices)
        return;
    const auto* t = tables.getCurrent();
    if (t == nullptr || t->numFrames() == 0)
        return;

    // A non-finite frequency counts as no pitch at all and a broken phase
    // starts again at 0: neither may reach an index.
    // Without a tuning master the frequency depends on the note and Pitch In
    // alone and is worked out again only when one of them moves; a master may
    // retune a note at any moment, so under one it is worked out every sample.
    const float pitchIn = in[inPitch].left;
    const bool mastered = hasMtsMaster();
    if (mastered || pitchIn != lastPitchIn[voice] || voiceNote[voice] != lastNote[voice])
    {
        lastPitchIn[voice] = pitchIn;
        // No note equals -1, so the first sample after a master goes away works the frequency out
        // afresh.
        lastNote[voice] = mastered ? -1 : voiceNote[voice];
        // Pitch In is semitones / 60, so times 5 gives octaves: 0.2 is 12 semitones and doubles
        // the frequency.
        const double fresh = ::noteToFrequency (voiceNote[voice]) * std::exp2 ((double) pitchIn * 5.0);
        frequency[voice] = std::isfinite (fresh) && fresh > 0.0 ? fresh : 0.0;
    }
    const double f = frequency[voice];
    double ph = readPhase[voice] + (sampleRate > 0.0 ? f / sampleRate : 0.0);
    ph -= std::floor (ph);
    // The negated test also catches NaN, which fails both comparisons.
    if (! (ph >= 0.0 && ph < 1.0))
        ph = 0.0;
    // Stored ahead of the Amp In checks, so a voice at zero amp keeps its phase moving.
    readPhase[voice] = ph;

    if (! inputConnected[inAmp])
        return;
    const float amp = in[inAmp].left;
    if (amp == 0.0f || ! std::isfinite (amp))
        return;

    float pos = inputConnected[inPos] ? in[inPos].left : getParamValue (pPosition);
    if (! std::isfinite (pos))
        pos = 0.0f;
    // With 64 frames a position of 0.5 is 31.5, halfway between frames 31 and 32.
    const float framePos = (float) std::max (t->numFrames() - 1, 0) * juce::jlimit (0.0f, 1.0f, pos);

    const float g = getParamValue (pGrit);
    double p = ph;
    if (g > 0.0f)
    {
        const float coarse = 1.0f - std::min (g, 1.0f);
        // Grit holds the phase in steps: 0.5 with 256 samples gives 0.125 * 256 = 32 steps, so
        // phase 0.3 reads at 9 / 32 = 0.28125. Full grit leaves 6 steps. Only the local p is
        // stepped; readPhase stays smooth.
        const int steps = std::max (6, (int) (coarse * coarse * coarse * (float) std::max (t->cycle, 6)));
        p = std::floor (steps * p) / steps;
    }
    if (p < 0.0)
        p += 1.0;
    if (p >= 1.0)
        p -= 1.0;
    double pB = std::fmod ((double) getParamValue (pPhase) + p, 1.0);
    if (! (pB >= 0.0 && pB < 1.0))
        pB = 0.0;

    // Any grit with Grit Vtg on forces the plain read, even with the engine on Clean.
    const bool clean = getParamValue (pEngine) > 0.5f && ! (g > 0.0f && getParamValue (pGritVintage) > 0.5f);
    const bool interp = getParamValue (pInterp) > 0.5f;
    const float smooth = getParamValue (pSmooth), bits = getParamValue (pBits);
    const bool second = getParamValue (pOsc) > 0.5f;
    const float c = readTable (*t, framePos, second ? pB : p, f, clean, interp, smooth, bits);
    // Without a B phase both sides read the same place.
    const float d = pB == p ? c : readTable (*t, framePos, second ? p : pB, f, clean, interp, smooth, bits);

    // Width 1 leaves c on the left and d on the right, 0 puts their mean on both. Osc 2 has its
    // two phases swapped, so it mirrors Osc 1.
    const float mid = (c + d) * 0.5f, side = getParamValue (pWidth) * (c - d) * 0.5f;
    out[outRaw] = { mid + side, mid - side };
    // Pan -1..1 becomes 0 to pi / 2, an equal-power law; the centre gives each side 0.707 * 0.75,
    // about 0.53. The cached angles start at -1, which theta cannot be, so the first use computes
    // both.
    const float theta = (juce::jlimit (-1.0f, 1.0f, getParamValue (pPan)) + 1.0f) * 0.25f
                        * juce::MathConstants<float>::pi;
    if (theta != cosAngle)
    {
        cosAngle = theta;
        cosValue = std::cos (theta);
    }
    if (theta != sinAngle)
    {
        sinAngle = theta;
        sinValue = std::sin (theta);
    }
    out[outAudio] = { (mid + side) * amp * cosValue * 0.75f, (mid - side) * amp * sinValue * 0.75f };
}

juce::String QuillonOscModule::saveExtraState() const
{
    const auto t = tables.getPending();
    if (t == nullptr || t->numFrames() == 0)
        return {};
    // installTable guarantees cycle samples in each frame, so the writes below fill this block
    // exactly: 64 frames of 256 take 65536 bytes.
    juce::MemoryBlock bytes ((size_t) t->numFrames() * (size_t) t->cycle * sizeof (float));
    auto* dest = static_cast<char*> (bytes.getData());
    for (const auto& frame : t->frames)
        for (float s : frame)
        {
            // Little-endian whatever the machine.
            juce::uint32 bitsOf;
            std::memcpy (&bitsOf, &s, 4);
            bitsOf = juce::ByteOrder::swapIfBigEndian (bitsOf);
            std::memcpy (dest, &bitsOf, 4);
            dest += 4;
        }
    return juce::String (stateTag) + ";" + juce::String (t->cycle) + ";" + juce::String (t->numFrames()) + ";"
           + bytes.toBase64Encoding();
}

void QuillonOscModule::restoreExtraState (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ";", {});
    if (tokens.size() <= 3 || tokens[0] != stateTag)
        return;
    // The sizes are read whole and checked before anything is made of them:
    // a patch may name any numbers.
    const auto whole = [] (const juce::String& s) -> juce::int64 {
        const auto t = s.trim();
        // Nine digits at most keep L * n * 4 below about 4e18, inside a 64-bit integer, and L
        // inside an int. A sign or empty text gives -1 and is refused.
        return t.isNotEmpty() && t.length() <= 9 && t.containsOnly ("0123456789") ? t.getLargeIntValue() : -1;
    };
    const juce::int64 L = whole (tokens[1]), n = whole (tokens[2]);
    if (L < 1 || n < 1)
        return;
    juce::MemoryBlock bytes;
    // The samples must all be there, so the table is never larger than the
    // text that holds it; bytes beyond them are not read.
    if (! decodeMemoryBlockBase64 (tokens[3], bytes) || (juce::int64) bytes.getSize() < L * n * 4)
        return;
    WaveFrames frames ((size_t) n, std::vector<float> ((size_t) L));
    const auto* src = static_cast<const char*> (bytes.getData());
    for (auto& frame : frames)
        for (auto& s : frame)
        {
            juce::uint32 bitsOf;
            std::memcpy (&bitsOf, src, 4);
            src += 4;
            bitsOf = juce::ByteOrder::swapIfBigEndian (bitsOf);
            std::memcpy (&s, &bitsOf, 4);
        }
    installTable (std::move (frames), (int) L);
}
} // namespace brvl_quillon

namespace
{
using brvl_quillon::QuillonOscModule;
} // namespace

BRIMVALE_REGISTER_MODULE (QuillonOscModule, brvl_quillon::makeQuillonOscInfo)
