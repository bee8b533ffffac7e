/*
 * Plays a polyphonic wavetable whose contents are generated from a seed and five settings. Tables
 * are built under the build lock, away from the sample loop, and published through the handoff;
 * beginBlock takes over the current one, and processVoice reads it for the rest of the block.
 * Unison ratios and pans are likewise prepared once per block and shared by the voices. The sample
 * code only blends, interpolates and sums, so a change of chord or seed costs it nothing but a new
 * pointer.
 */
#include "modules/osc/ChordWavetableModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/StateText.h"

using namespace brimvale;

namespace
{
// These values are indices into info.params, so they must keep the order of the push_back calls in
// makeChordWavetableInfo. The input enum follows the first three entries of info.ports in the same
// way.
enum ChordParam
{
    pVolume, pChord, pRoll, pKeys, pMorphType, pBright, pDensity, pPosition, pTranspose, pMorph, pPitchDepth,
    pUnison, pDetune, pStack, pSpread, pVoices, pGlide
};
enum ChordInput { inPitch, inLevel, inEnv };

ParamInfo fixedChoice (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                       int defaultIndex, int row, int cells)
{
    auto p = ParamInfo::makeChoice (id, name, options, defaultIndex, row, cells);
    p.modulatable = false;
    return p;
}

ModuleInfo makeChordWavetableInfo()
{
    ModuleInfo info;
    info.id = "osc.chordwavetable";
    info.name = "Chord Table";
    info.category = soundGeneration;
    info.family = 1;
    info.sortOrder = 1;
    info.description =
        "A wavetable oscillator that generates colour-bass chord tables: each frame is a sparse set of harmonics that "
        "land on an extended chord (Minor 9, Major 9...) above the played note. Roll for a new table. Stack spreads the "
        "unison voices over a chord, the classic glittery top layer. A cable onto Morph Amt sweeps the spectral morph "
        "(Random Amp is the shimmer) and Level In takes a Multi LFO for rhythmic chops while the ADSR stays on Env In. "
        "Part of the Doreruriz set.";

    info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::controlIn ("levelIn", "Level In"),
                   PortInfo::controlIn ("envIn", "Env In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.7f, 0));
    p.push_back (fixedChoice ("chord", "Chord", ChordWavetableModule::getChordNames(), 0, 0, 3));
    auto roll = ParamInfo::makeButton ("roll", "Roll", 0, 1);
    roll.modulatable = false;
    p.push_back (roll);
    p.push_back (fixedChoice ("keys", "Keys", { "Auto K", "1 Key", "2 Keys", "3 Keys", "4 Keys", "6 Keys" }, 0, 1, 2));
    p.push_back (fixedChoice ("morphType", "Morph", { "Morph: Off", "Random Amp", "Low Pass", "High Pass", "Phase Disp" },
                              1, 1, 3));
    ParamInfo bright ("bright", "Bright", 0.0f, 100.0f, 55.0f, 2, "%", false, 1.0f);
    bright.modulatable = false;
    p.push_back (bright);
    ParamInfo density ("density", "Density", 5.0f, 100.0f, 60.0f, 2, "%", false, 1.0f);
    density.modulatable = false;
    p.push_back (density);
    p.push_back (ParamInfo ("position", "Position", 0.0f, 100.0f, 0.0f, 2, "%"));
    p.push_back (ParamInfo ("transpose", "Transpose", -48.0f, 48.0f, 0.0f, 2, "st", false, 1.0f));
    p.push_back (ParamInfo ("morph", "Morph Amt", 0.0f, 100.0f, 0.0f, 3, "%"));
    p.push_back (ParamInfo ("pitchDepth", "Pitch Mod", -48.0f, 48.0f, 12.0f, 3, "st"));
    ParamInfo unison ("unison", "Unison", 1.0f, 16.0f, 1.0f, 3, {}, false, 1.0f);
    unison.modulatable = false;
    p.push_back (unison);
    p.push_back (ParamInfo ("detune", "Detune", 0.0f, 100.0f, 12.0f, 3, "ct"));
    p.push_back (fixedChoice ("stack", "Stack",
                              { "Stack: Normal", "Octave", "2x Octave", "Power", "2x Power", "Major", "Minor",
                                "Harmonic", "Odd Harm" },
                              0, 4, 3));
    p.push_back (ParamInfo ("spread", "Spread", 0.0f, 100.0f, 80.0f, 4, "%"));
    p.push_back (voicesParam (4));
    p.push_back (glideParam (1000.0f, 5));
    return info;
}

double stackOffset (int stack, int i)
{
    static const double octave[] = { 0, 12 }, octave2[] = { 0, 12, 24 }, power[] = { 0, 7 }, power2[] = { 0, 7, 12 },
                        major[] = { 0, 4, 7 }, minor[] = { 0, 3, 7 };
    switch (stack)
    {
        case 1: return octave[i % 2];
        case 2: return octave2[i % 3];
        case 3: return power[i % 2];
        case 4: return power2[i % 3];
        case 5: return major[i % 3];
        case 6: return minor[i % 3];
        case 7: return 12.0 * std::log2 ((double) i + 1.0);
        case 8: return 12.0 * std::log2 (2.0 * i + 1.0);
        default: return 0.0;
    }
}
} // namespace

//==============================================================================
ChordWavetableModule::ChordWavetableModule()
{
    rebuilder = std::make_unique<Rebuilder> (*this);
    // A table exists before the first block, built from the parameter defaults.
    tables.publish (buildChordTable (seed, 0, 0, 1, 55, 60));
}

ChordWavetableModule::~ChordWavetableModule()
{
    // The order matters: the rebuilder works on this module, so it is cancelled first and
    // destroyed before the last tables are released.
    rebuilder->cancel();
    tables.releaseCurrent();
    rebuilder.reset();
    tables.releaseAll();
}

void ChordWavetableModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void ChordWavetableModule::reset()
{
    for (int v = 0; v < maxVoices; ++v)
        resetVoice (v);
    // The voice count is never below 1, so -1 cannot match and the next updateUnison recalculates
    // everything.
    cachedCount = -1;
}

void ChordWavetableModule::rebuildTable()
{
    // setSeed, rollSeed and restoreExtraState already hold this lock when they call here, so it
    // has to stay re-entrant. It is held through the build, which makes a second caller wait and
    // then find the finished table below.
    const juce::ScopedLock built (tables.getBuildLock());
    auto knob = [this] (const char* id, int fallback) {
        // Settings are rounded to whole numbers before they reach the generator or the comparison,
        // so a Bright of 55.3 asks for the same table as 55.
        return findParamIndex (id) >= 0 ? (int) std::round (getKnobValue (id)) : fallback;
    };
    const int chord = knob ("chord", 0), keys = knob ("keys", 0), morphType = knob ("morphType", 1),
              bright = knob ("bright", 55), density = knob ("density", 60);

    // An unchanged request returns without building, which lets the display and the offline render
    // call this freely. The comparison is with the pending table, as the audio side may not have
    // picked up the newest one yet.
    if (auto current = tables.getPending())
        if (current->seed == seed && current->chord == chord && current->keys == keys
            && current->morphType == morphType && current->bright == bright && current->density == density)
            return;

    tables.publish (buildChordTable (seed, chord, keys, morphType, bright, density));
}

void ChordWavetableModule::setSeed (std::uint32_t newSeed)
{
    const juce::ScopedLock built (tables.getBuildLock());
    // The seed stays nonzero on all paths: zero becomes 1 here, rollSeed draws again, and
    // restoreExtraState ignores it.
    seed = newSeed != 0 ? newSeed : 1u;
    rebuildTable();
}

void ChordWavetableModule::rollSeed()
{
    // One generator per thread, so rolls on different threads share no random state and the draw
    // can happen outside the lock.
    thread_local juce::Random rng;
    std::uint32_t s = 0;
    while (s == 0)
        s = (std::uint32_t) rng.nextInt();
    const juce::ScopedLock built (tables.getBuildLock());
    seed = s;
    rebuildTable();
}

void ChordWavetableModule::setParameter (const juce::String& id, float value)
{
    SynthModule::setParameter (id, value);
    // Only the settings that go into buildChordTable ask for a rebuild; the others are read while
    // playing. The value goes to the base class first, so that the rebuild can read the new one.
    if (id == "chord" || id == "keys" || id == "morphType" || id == "bright" || id == "density")
        rebuilder->trigger();
}

void ChordWavetableModule::buttonPressed (const juce::String& paramId)
{
    if (paramId == "roll")
        rollSeed();
}

std::unique_ptr<juce::Component> ChordWavetableModule::createExtraContentComponent()
{
    // Brings the table up to date before the display is created, even if a triggered rebuild has
    // not run yet.
    rebuildTable();
    return createChordWavetableDisplay (*this);
}

// Only the seed is written, for example "CBO1 49333", because the table can be generated again
// from it and the parameters.
juce::String ChordWavetableModule::saveExtraState() const { return "CBO1 " + juce::String (seed); }

void ChordWavetableModule::restoreExtraState (const juce::String& text)
{
    // Only the first two tokens matter.
    const auto tokens = brimvale::splitStateText (text, ' ', 2, true);
    const juce::ScopedLock built (tables.getBuildLock());
    if (tokens.size() >= 2 && tokens[0] == "CBO1")
    {
        // Keeps the low 32 bits, so "-1" restores 4294967295. Text without a number gives 0 and
        // leaves the present seed in place.
        const auto low = (std::uint32_t) (tokens[1].getLargeIntValue() & 0xffffffff);
        if (low != 0)
            seed = low;
    }
    // Runs even when the text was not recognised, so the table still matches the current
    // parameters.
    rebuildTable();
}

void ChordWavetableModule::updateUnison()
{
    const int n = juce::jlimit (1, maxUnison, (int) std::round (getParamValue (pUnison)));
    const int stack = (int) std::round (getParamValue (pStack));
    const float u = getParamValue (pDetune);
    const float s = getParamValue (pSpread) * 0.01f;
    // Exact comparison is enough here: it only detects that a parameter has moved, and skips the
    // exponentials and trigonometry in blocks where none has.
    if (n == cachedCount && stack == cachedStack && u == cachedDetune && s == cachedSpread)
        return;
    cachedCount = n;
    cachedStack = stack;
    cachedDetune = u;
    cachedSpread = s;

    for (int i = 0; i < n; ++i)
    {
        // Spreads the voices evenly from -1 to 1, so three voices get -1, 0 and 1. A single voice
        // is handled apart because n - 1 would be a division by zero.
        const double g = n == 1 ? 0.0 : 2.0 * i / (n - 1) - 1.0;
        // Detune is in cents and the stack offset in semitones. At 12 cents the outer voices sit
        // 0.12 semitones below and above their stack note.
        ratio[i] = std::exp2 ((g * u * 0.01 + stackOffset (stack, i)) / 12.0);
        double a = g * s;
        if ((i % 2) != 0)
            a = -a;
        a = juce::jlimit (-1.0, 1.0, a);
        // Equal-power pan: a = 0 gives a gain of 1 on both sides, and a = -1 gives about 1.414
        // left and 0 right, so the squares always add up to 2.
        const double angle = (a + 1.0) * juce::MathConstants<double>::pi / 4.0;
        leftGain[i] = (float) (std::sqrt (2.0) * std::cos (angle));
        rightGain[i] = (float) (std::sqrt (2.0) * std::sin (angle));
    }
    unisonCount = n;
    // Dividing by the square root of the count keeps the loudness of unrelated phases roughly
    // steady; four voices are each scaled by 0.5.
    normGain = 1.0f / std::sqrt ((float) n);
}

void ChordWavetableModule::beginBlock()
{
    tables.takeOver();
    updateUnison();
    // The flag still tells whether a voice stored its values during the previous block. If none
    // did, the plain parameters are shown, so the display follows the knobs in silence.
    if (! displaySetThisBlock)
    {
        displayedPosition.store (juce::jlimit (0.0f, 1.0f, getParamValue (pPosition) * 0.01f), std::memory_order_relaxed);
        displayedMorph.store (juce::jlimit (0.0f, 1.0f, getParamValue (pMorph) * 0.01f), std::memory_order_relaxed);
    }
    displaySetThisBlock = false;
}

void ChordWavetableModule::noteOn (int voice, int note, bool retrigger)
{
    voices.noteOn (*this, voice, note, true);
    if (retrigger)
        return;
    // The first unison voice starts at zero, so a single voice has a repeatable attack, while the
    // others start scattered to avoid a common peak. All 15 are drawn whatever the unison count,
    // so that count does not alter the random sequence. A retrigger keeps the running phases.
    phase[voice][0] = 0.0;
    for (int i = 1; i < maxUnison; ++i)
        phase[voice][i] = phaseGenerator.nextDouble();
}

void ChordWavetableModule::setVelocity (int voice, float velocity) { voices.fade.levels[voice] = velocity; }

void ChordWavetableModule::noteOff (int voice) { voices.noteOff (*this, voice, true); }

void ChordWavetableModule::resetVoice (int voice)
{
    voices.resetVoice (voice, true, true);
    for (auto& p : phase[voice])
        p = 0.0;
}

void ChordWavetableModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    // Cleared first, so each early return below leaves silence.
    out[0] = {};
    const float limiterGain = voices.headGain (voice, sampleRate);
    if (limiterGain < 0.0f)
        return;

    // Pitch is summed in semitones: a Pitch In of 0.5 at a depth of 12 adds 6.
    double pitch = (double) voices.nextPitch (*this, voice) + getParamValue (pTranspose);
    if (inputConnected[inPitch])
        pitch += (double) getParamValue (pPitchDepth) * finiteOr0 (in[inPitch].left);
    const double f = frequencies.get (voice, pitch);

    const Table* table = tables.getCurrent();
    if (table == nullptr || table->frameCount <= 0)
        return;

    float a = getParamValue (pVolume) * limiterGain * voices.amplitude (*this, voice, inEnv, in);
    // Applied only with a cable in place; an unconnected input would otherwise count as zero and
    // mute the voice.
    if (inputConnected[inLevel])
        a *= juce::jlimit (0.0f, 1.0f, finiteOr0 (in[inLevel].left));

    const float v = juce::jlimit (0.0f, 1.0f, getParamValue (pPosition) * 0.01f);
    const float m = juce::jlimit (0.0f, 1.0f, getParamValue (pMorph) * 0.01f);
    const int F = table->frameCount, S = table->stepCount;
    // Finds the two neighbouring frames and the blend between them. With 5 frames and v = 0.3, x
    // is 1.2, so frames 1 and 2 are mixed with wf = 0.2. At v = 1 both indices are the last frame
    // and wf is 0. The morph steps work alike.
    const float x = (float) (F - 1) * v;
    const int a0 = juce::jlimit (0, F - 1, (int) x);
    const int a1 = juce::jmin (a0 + 1, F - 1);
    const float wf = x - (float) a0;
    const float y = (float) (S - 1) * m;
    const int b0 = juce::jlimit (0, S - 1, (int) y);
    const int b1 = juce::jmin (b0 + 1, S - 1);
    const float ws = y - (float) b0;

    // The first voice to run in a block always stores its values; after that, only voice 0 or a
    // voice whose gate is on may replace them.
    if (voice == 0 || voices.fade.gates[voice] || ! displaySetThisBlock)
    {
        displayedPosition.store (v, std::memory_order_relaxed);
        displayedMorph.store (m, std::memory_order_relaxed);
        displaySetThisBlock = true;
    }

    const double limit = 0.45 * sampleRate;
    // Written as a negation so that a NaN gain also ends here. The phases keep moving, so a note
    // chopped by Level In returns where it would have been.
    if (! (a > 0.0f))
    {
        for (int i = 0; i < unisonCount; ++i)
            phase[voice][i] = wrapPhase (phase[voice][i] + ratio[i] * f / sampleRate);
        return;
    }

    const float* blocks[4] = { table->block (a0, b0), table->block (a1, b0), table->block (a0, b1), table->block (a1, b1) };
    float sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < unisonCount; ++i)
    {
        const double fi = ratio[i] * f;
        double& ph = phase[voice][i];
        ph = wrapPhase (ph + fi / sampleRate);
        // Even the fundamental is too high here, so the voice is left out, but only after its
        // phase has advanced.
        if (fi >= limit)
            continue;

        // Picks the richest level whose top harmonic stays within the limit. At 48 kHz the limit
        // is 21600 Hz; a 100 Hz voice passes over 1023, 511 and 255 harmonics and stops at 127,
        // which reaches 12700 Hz. The last level holds one harmonic, which the test above has
        // already kept below the limit.
        int L = 0;
        while (L < Table::numLevels - 1 && Table::levelHarmonics[L] * fi > limit)
            ++L;
        const int N = Table::levelSize[L];
        const double q = N * ph;
        // The level sizes are powers of two, so the mask wraps the index. With N = 256 and q =
        // 255.75, j is 255, next is 0 and t is 0.75.
        const int j = ((int) q) & (N - 1);
        const int next = (j + 1) & (N - 1);
        const float t = (float) (q - std::floor (q));

        auto read = [&] (const float* block) noexcept {
            const float* level = block + Table::levelOffset[L];
            return level[j] + (level[next] - level[j]) * t;
        };

        float s = read (blocks[0]);
        // At the last frame or step both neighbours are the same block, so the extra reads are
        // skipped. In general this is a bilinear blend, first across frames and then across steps.
        if (a1 != a0)
            s += (read (blocks[1]) - s) * wf;
        if (b1 != b0)
        {
            float s2 = read (blocks[2]);
            if (a1 != a0)
                s2 += (read (blocks[3]) - s2) * wf;
            s += (s2 - s) * ws;
        }
        sumL += s * leftGain[i];
        sumR += s * rightGain[i];
    }

    out[0].left = a * normGain * sumL;
    out[0].right = a * normGain * sumR;
}

BRIMVALE_REGISTER_MODULE (ChordWavetableModule, makeChordWavetableInfo)
