/*
 * Plays a wavetable voice as up to 16 unison copies whose phase is warped before the table is
 * read. For each sample, processVoice refreshes the unison layout, works out pitch, shape, morph
 * row and warp, picks a table level that suits the highest frequency the warp can produce, then
 * sums the copies. Custom spectra enter through setCustomSpectra, which builds them in an idle
 * bank and then switches banks. saveExtraState and restoreExtraState carry those spectra as text.
 */
#include "modules/osc/WarpOscModule.h"
#include "engine/ModuleRegistry.h"

#include <atomic>

using namespace brimvale;

namespace
{
// The order must follow the push_back calls in makeWarpOscInfo, since getParamValue takes these as
// positions. The output trim at the end is not read here and has no entry.
enum WarpParam
{
    pVolume, pShape, pWarp, pTranspose, pFine, pWave, pWarpMode, pUnison, pDetune, pSpread, pBlend,
    pVoices, pGlide, pMorphType, pMorph
};
enum WarpInput { inPitch, inFm, inEnv };

ModuleInfo makeWarpOscInfo()
{
    ModuleInfo info;
    info.id = "osc.warp";
    info.name = "Warp";
    info.category = soundGeneration;
    info.sortOrder = 2;
    info.description =
        "A clean, band-limited morphing oscillator with phase warps and up to 16 unison copies. Shape morphs Sine > "
        "Triangle > Saw > Square > Pulse (or, on Custom, between the patch's two stored spectra); Warp bends the phase: "
        "Sync, Bend, Squeeze, Pulse, Formant, Quantize, Mirror. Detune is the unison spread in cents, Spread the stereo "
        "width, Blend the outer copies' level. Morph Random Amp gives every harmonic a random level of its own: off at "
        "0 %, wilder and sparser further up - put an envelope or LFO on Morph Amt to make it talk. Pitch In is "
        "semitones/60, FM In is phase modulation, a cable onto Shape moves Shape.";

    info.ports = { PortInfo::controlIn ("pitchIn", "Pitch In"), PortInfo::controlIn ("fmIn", "FM In"),
                   PortInfo::controlIn ("envIn", "Env In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.7f, 0));
    p.push_back (ParamInfo ("shape", "Shape", 0.0f, 100.0f, 50.0f, 0, "%", false, 0.1f));
    p.push_back (ParamInfo ("warp", "Warp", 0.0f, 100.0f, 0.0f, 0, "%"));
    p.push_back (ParamInfo ("transpose", "Transpose", -48.0f, 48.0f, 0.0f, 0, "st", false, 1.0f));
    p.push_back (ParamInfo ("fine", "Fine", -100.0f, 100.0f, 0.0f, 0, "ct"));
    p.push_back (ParamInfo::makeChoice ("wave", "Wave", { "Shapes", "Custom" }, 0, 1, 2));
    p.push_back (ParamInfo::makeChoice ("warpMode", "Warp Mode",
                                        { "Warp Off", "Sync", "Bend", "Squeeze", "Pulse", "Formant", "Quantize", "Mirror" },
                                        0, 1, 2));
    p.push_back (ParamInfo ("unison", "Unison", 1.0f, 16.0f, 1.0f, 1, {}, false, 1.0f));
    p.push_back (ParamInfo ("detune", "Detune", 0.0f, 200.0f, 20.0f, 2, "ct"));
    p.push_back (ParamInfo ("spread", "Spread", 0.0f, 100.0f, 80.0f, 2, "%", false, 1.0f));
    p.push_back (ParamInfo ("blend", "Blend", 0.0f, 100.0f, 80.0f, 2, "%", false, 1.0f));
    p.push_back (voicesParam (2));
    p.push_back (glideParam (1000.0f, 3));
    p.push_back (ParamInfo::makeChoice ("morphType", "Morph", { "None", "Random Amp" }, 1, 3, 3));
    p.push_back (ParamInfo ("morph", "Morph Amt", 0.0f, 100.0f, 0.0f, 3, "%"));
    p.push_back (addOutputTrimParam (-5.0f));
    return info;
}

// Spectrum text: re,im pairs with six decimals, up to the last audible harmonic.
juce::String spectrumToText (const WarpSpectrum& s)
{
    // Finds where the trailing silent harmonics begin. Silent ones in between are still written,
    // because a pair's place in the text is its harmonic number. A fully silent spectrum gives
    // empty text.
    int last = 0;
    for (int k = 1; k < (int) s.size(); ++k)
        if (std::abs (s[(size_t) k]) > 1.0e-6f)
            last = k;

    juce::String text;
    for (int k = 1; k <= last; ++k)
    {
        if (k > 1)
            text << ",";
        text << juce::String (s[(size_t) k].real(), 6) << "," << juce::String (s[(size_t) k].imag(), 6);
    }
    return text;
}

// Reads at most 64 harmonics; values that are not finite numbers read as 0 and
// magnitudes are held to a range the table build can sum without overflow.
WarpSpectrum textToSpectrum (juce::StringRef text)
{
    // Two numbers per harmonic, so 128 tokens make 64 harmonics; further text is ignored.
    constexpr int maxTokens = 128;
    constexpr double maxMagnitude = 1.0e6;

    double values[maxTokens];
    int count = 0;
    auto p = text.text;
    while (count < maxTokens)
    {
        auto start = p;
        while (! p.isEmpty() && *p != ',')
            ++p;
        const juce::String token (start, p);
        const double v = token.trim().getDoubleValue();
        values[count++] = std::isfinite (v) ? juce::jlimit (-maxMagnitude, maxMagnitude, v) : 0.0;
        // Tested after the token is stored, so the last one counts although no comma follows it.
        if (p.isEmpty())
            break;
        ++p;
    }

    // An empty list yields a single empty token, which is no pair.
    if (count == 1 && text.isEmpty())
        count = 0;

    WarpSpectrum s;
    // A left-over single number is dropped: "1,0," yields three tokens but one pair.
    const int pairs = count / 2;
    // The empty result has fewer than two entries, which is how callers recognise that there was
    // no spectrum.
    if (pairs == 0)
        return s;
    // Entry 0 stays zero, so that index k is harmonic k.
    s.assign ((size_t) pairs + 1, {});
    for (int k = 1; k <= pairs; ++k)
        s[(size_t) k] = { (float) values[2 * (k - 1)], (float) values[2 * (k - 1) + 1] };
    return s;
}

// Returns the text between the marker and the next semicolon, or up to the end. From
// "warp1;A:1,0;B:0,1" the marker ";A:" gives "1,0"; a missing marker gives empty text.
juce::String listAfter (const juce::String& text, const char* marker)
{
    const int at = text.indexOf (marker);
    if (at < 0)
        return {};
    const auto rest = text.substring (at + (int) strlen (marker));
    const int end = rest.indexOfChar (';');
    return end < 0 ? rest : rest.substring (0, end);
}

// Brings a spectrum to exactly 65 entries: short ones are padded with silence, harmonics above 64
// are cut, and entry 0 is left at zero.
WarpSpectrum first64 (const WarpSpectrum& in)
{
    WarpSpectrum out (65);
    for (size_t k = 1; k < 65 && k < in.size(); ++k)
        out[k] = in[k];
    return out;
}
} // namespace

//==============================================================================
WarpOscModule::WarpOscModule()
{
    // Unison copies start at random phases, drawn afresh by every instance.
    random.setSeedRandomly();
    // The result is not needed here. processVoice calls the same function, so any work it does on
    // first use happens now and not during a note.
    getWarpShapeTables();
    // Gives the Custom wave something to play before a patch has supplied spectra.
    setCustomSpectra (defaultWarpSpectrum(), defaultWarpSpectrum());
}

WarpOscModule::~WarpOscModule() = default;

void WarpOscModule::prepare (double newSampleRate)
{
    // The rate is set before reset, which drops the cached frequencies and table levels that
    // depended on the old one.
    sampleRate = newSampleRate;
    reset();
}

void WarpOscModule::reset()
{
    voices.limiter.reset();
    voices.glide.reset();
    voices.fade.reset();
    for (auto& v : phase)
        for (auto& p : v)
            p = 0.0;
    // The unison layout is not cleared, since it depends on knobs alone and not on the sample
    // rate.
    frequencies.invalidate();
    for (auto& valid : bandValid)
        valid = false;
}

// Builds into the bank that is not playing and switches over last. Storing the index earlier would
// let processVoice read tables that are still being filled.
void WarpOscModule::setCustomSpectra (const WarpSpectrum& a, const WarpSpectrum& b)
{
    customA = first64 (a);
    // A second spectrum without a first harmonic is replaced by the first one, so Shape then
    // morphs between two equal tables.
    customB = b.size() < 2 ? customA : first64 (b);

    const int idle = 1 - activeBank.load();
    customTables[idle][0].build (customA);
    customTables[idle][1].build (customB);
    activeBank.store (idle);
}

// Shared by noteOn and updateUnison, so both round alike and agree on when there is a single copy.
int WarpOscModule::unisonCountFromParams() const noexcept
{
    return juce::jlimit (1, maxUnison, (int) std::round (getParamValue (pUnison)));
}

// Recomputes ratios and gains only when one of its four knobs has changed. It also stores the
// detune that processVoice uses to choose a table level.
void WarpOscModule::updateUnison()
{
    const int n = unisonCountFromParams();
    const float detune = getParamValue (pDetune);
    const float spread = getParamValue (pSpread) / 100.0f;
    const float blend = getParamValue (pBlend) / 100.0f;
    if (n == unisonCount && detune == unisonDetune && spread == unisonSpread && blend == unisonBlend)
        return;

    unisonCount = n;
    unisonDetune = detune;
    unisonSpread = spread;
    unisonBlend = blend;

    float gain[maxUnison], pan[maxUnison];
    // A single copy ignores Detune, Spread and Blend, and the spacing formula below would divide
    // by zero for it.
    if (n == 1)
    {
        ratio[0] = 1.0;
        gain[0] = 1.0f;
        pan[0] = 0.0f;
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const double m = 2.0 * i / (n - 1) - 1.0;
            // Detune is the whole width of the spread, so 20 ct puts the outer copies 10 ct below
            // and above the note.
            ratio[i] = std::exp2 (m * detune * 0.5 / 1200.0);
            // Odd counts have one centre copy and even counts two. With four copies the inner pair
            // has |m| = 1/3, exactly the threshold, and the added 0.0001 keeps rounding from
            // excluding it.
            const bool centre = n < 3 || std::abs (m) < 1.0 / (n - 1) + 0.0001;
            gain[i] = centre ? 1.0f : blend;
            // Outer copies are panned wider, and neighbours in pitch go to opposite sides. Four
            // copies at full spread get 1, -0.33, 0.33 and -1, where positive is right.
            pan[i] = (float) std::abs (m) * ((i % 2) != 0 ? -1.0f : 1.0f) * spread;
        }
    }

    float sumSquares = 0.0f;
    for (int i = 0; i < n; ++i)
        sumSquares += gain[i] * gain[i];
    // Copies at unrelated phases add in power, so the gains are divided by the root of their
    // summed squares. Four copies at blend 0.8 give a sum of 3.28 and a divisor of about 1.81.
    const float norm = std::sqrt (juce::jmax (sumSquares, 1.0e-6f));
    for (int i = 0; i < n; ++i)
    {
        // Maps pan -1..1 to an angle of 0..90 degrees. The factor 1.4142135 makes up for the 0.707
        // that a centred copy gets on both sides, so one copy alone passes at gain 1.
        const float angle = (pan[i] + 1.0f) * juce::MathConstants<float>::pi / 4.0f;
        gainLeft[i] = std::cos (angle) * gain[i] * 1.4142135f / norm;
        gainRight[i] = std::sin (angle) * gain[i] * 1.4142135f / norm;
    }
}

void WarpOscModule::noteOn (int voice, int note, bool retrigger)
{
    voices.noteOn (*this, voice, note, true);
    // A retriggered note keeps its phases when several voices are in use; with Voices at 1 it
    // restarts them like a new note.
    if (retrigger && StandardVoices::voicesValue (*this) != 1)
        return;
    // One copy starts at zero, so every attack is the same. Several copies start at random phases,
    // because equal ones would add up to a peak.
    if (unisonCountFromParams() == 1)
        for (auto& p : phase[voice])
            p = 0.0;
    else
        for (auto& p : phase[voice])
            p = random.nextDouble();
}

void WarpOscModule::setVelocity (int voice, float velocity) { voices.fade.levels[voice] = velocity; }

void WarpOscModule::noteOff (int voice) { voices.noteOff (*this, voice, true); }

void WarpOscModule::resetVoice (int voice) { voices.resetVoice (voice, true, true); }

void WarpOscModule::processVoice (int voice, const StereoFrame* in, StereoFrame* out)
{
    const float limiterGain = voices.headGain (voice, sampleRate);
    if (limiterGain < 0.0f)
    {
        out[0] = {};
        return;
    }

    // Must come before the table level is chosen and the copies are summed, as both use what it
    // stores.
    updateUnison();

    // The sum is in semitones: Transpose is rounded to whole steps, Fine counts in cents, and a
    // Pitch In of 0.2 adds 12.
    const double pitch = (double) voices.glide.next (voice, StandardVoices::glideMs (*this),
                                                     StandardVoices::voicesValue (*this) == 1,
                                                     ! voices.limiter.isMuted (voice), sampleRate)
                         + std::round (getParamValue (pTranspose)) + getParamValue (pFine) / 100.0
                         + 60.0 * finiteOr0 (in[inPitch].left) + getPitchBendSemitones();
    const double freq = frequencies.get (voice, pitch);

    const double U = juce::jlimit (0.0, 1.0, getParamValue (pWarp) / 100.0);
    const int mode = juce::jlimit (0, 7, (int) std::round (getParamValue (pWarpMode)));

    // Read once per sample, so both tables come from the same bank even if setCustomSpectra
    // switches meanwhile.
    const int bank = activeBank.load (std::memory_order_acquire);
    const WarpTableSet* a;
    const WarpTableSet* b;
    float shapeFrac;
    const float shape = juce::jlimit (0.0f, 1.0f, getParamValue (pShape) / 100.0f);
    if (getParamValue (pWave) > 0.5f)
    {
        a = &customTables[bank][0];
        b = &customTables[bank][1];
        shapeFrac = shape;
    }
    else
    {
        // Shape covers four gaps between five tables. At 50 % q is 2, the third table alone; at
        // 100 % s stays at 3 with a fraction of 1, so s + 1 does not pass the last table.
        const float q = 4.0f * shape;
        const int s = juce::jlimit (0, 3, (int) q);
        const auto& shapes = getWarpShapeTables();
        a = &shapes[(size_t) s];
        b = &shapes[(size_t) s + 1];
        shapeFrac = q - (float) s;
    }

    int row = 0;
    float rowFrac = 0.0f;
    if ((int) std::round (getParamValue (pMorphType)) == 1)
    {
        // Nine rows are reached through eight gaps: 100 % gives row 7 with a fraction of 1. With
        // the morph off, row 0 is read alone.
        const float q = 8.0f * juce::jlimit (0.0f, 1.0f, getParamValue (pMorph) / 100.0f);
        row = juce::jlimit (0, 7, (int) q);
        rowFrac = q - (float) row;
    }

    // bw is the steepest slope of the warped phase, that is, how far the warp pushes harmonics up.
    // For Bend the slope at the cycle's end is 1 + 3U; for Squeeze at full Warp it is 0.5 / 0.05 =
    // 10. A new warp must set it, or the table level would be chosen too rich.
    double bw = 1.0, syncRatio = 1.0, squeeze = 0.5, width = 1.0;
    int steps = 1024;
    switch (mode)
    {
        case 1: case 5: syncRatio = 1.0 + 7.0 * U; bw = syncRatio; break;
        case 2: bw = 1.0 + 3.0 * U; break;
        case 3: squeeze = 0.5 - 0.45 * U; bw = 0.5 / squeeze; break;
        case 4: width = 1.0 - 0.9 * U; bw = 1.0 / width; break;
        // Runs from 1024 steps at Warp 0 down to 2 at full Warp; halfway it is 45.
        case 6: steps = (int) std::round (std::exp2 (10.0 - 9.0 * U)); break;
        case 7: bw = 1.0 + U; break;
        default: break;
    }

    // The number of harmonics that fit below 0.45 of the rate. At 48 kHz, 440 Hz, 20 ct and no
    // warp this is about 48.3. The detune term is no smaller than the highest copy's ratio, and
    // the floor of 1 keeps the divisor away from zero.
    const double hmax = sampleRate * 0.45 / juce::jmax (((double) unisonDetune / 1200.0 + 1.0) * bw * freq, 1.0);
    if (! bandValid[voice] || hmax != maxHarmonicCache[voice])
    {
        maxHarmonicCache[voice] = hmax;
        // Rounding up errs towards fewer harmonics: 1024 / 48.3 has a base-2 logarithm of about
        // 4.4, so level 5 is taken. The result is kept per voice to spare the logarithm while hmax
        // stands still.
        bandLevel[voice] = hmax >= 1024.0 ? 0 : juce::jlimit (0, 10, (int) std::ceil (std::log2 (1024.0 / juce::jmax (hmax, 1.0))));
        bandValid[voice] = true;
    }
    const int level = bandLevel[voice];

    // The four corners of the blend: two shapes, each at two neighbouring morph rows, all at the
    // same level.
    const float* t0 = a->level (row, level);
    const float* t1 = b->level (row, level);
    const float* t2 = a->level (row + 1, level);
    const float* t3 = b->level (row + 1, level);
    const float* sine = getWarpShapeTables()[0].level (0, 0);

    // Blends the shapes first and then the rows. A fraction of zero skips its reads, so a plain
    // setting costs one table read instead of four.
    auto lookup = [&] (double y) noexcept {
        float v = readWarpTable (t0, y);
        if (shapeFrac != 0.0f)
            v += (readWarpTable (t1, y) - v) * shapeFrac;
        if (rowFrac != 0.0f)
        {
            float w = readWarpTable (t2, y);
            if (shapeFrac != 0.0f)
                w += (readWarpTable (t3, y) - w) * shapeFrac;
            v += (w - v) * rowFrac;
        }
        return v;
    };

    const float fm = finiteOr0 (in[inFm].left);
    const double inc = freq / sampleRate;
    float sumL = 0.0f, sumR = 0.0f;
    for (int j = 0; j < unisonCount; ++j)
    {
        double& ph = phase[voice][j];
        ph = wrapPhase (ph + inc * ratio[j]);
        double x = ph;
        // FM moves only the reading point; the stored phase keeps the pitch.
        if (fm != 0.0f)
            x = wrapPhase (x + fm);

        float v;
        switch (mode)
        {
            // Sync runs through the table syncRatio times per cycle and starts over with the
            // phase. At full Warp that is eight times.
            case 1: v = lookup (wrapPhase (x * syncRatio)); break;
            // Bend keeps both ends of the cycle in place and slows its beginning: at full Warp x =
            // 0.5 reads the table at 0.0625.
            case 2: v = lookup (x + U * (x * x * x * x - x)); break;
            // Squeeze plays the first half of the table in the time up to squeeze and the second
            // half in the rest; the two pieces meet at 0.5.
            case 3: v = lookup (x < squeeze ? 0.5 * x / squeeze : 0.5 + 0.5 * (x - squeeze) / (1.0 - squeeze)); break;
            // Pulse fits the whole table into the first part of the cycle and is silent after it.
            // At full Warp that part is a tenth.
            case 4: v = x < width ? lookup (x / width) : 0.0f; break;
            case 5:
            {
                // Formant is Sync under a window that fades in over the first quarter of the Warp
                // range. The sine read a quarter cycle ahead acts as a cosine, so the window is
                // zero at the cycle's edges and hides the jump where the table restarts.
                const float n = (float) juce::jmin (4.0 * U, 1.0);
                const float c = readWarpTable (sine, wrapPhase (x + 0.25));
                v = lookup (wrapPhase (x * syncRatio)) * (1.0f - n + n * (0.5f - 0.5f * c));
                break;
            }
            // Holds the reading point on a grid: with two steps, x = 0.7 reads at 0.5.
            case 6: v = lookup (std::floor (steps * x) / steps); break;
            case 7:
            {
                // t rises to 1 at mid-cycle and falls back, so full Warp plays the table forwards
                // and then backwards; x = 0.75 reads at 0.5.
                const double t = x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
                v = lookup (wrapPhase (x + U * (t - x)));
                break;
            }
            default: v = lookup (x); break;
        }
        sumL += v * gainLeft[j];
        sumR += v * gainRight[j];
    }

    const float amp = voices.amplitude (*this, voice, inEnv, in) * getParamValue (pVolume) * limiterGain;
    out[0].left = amp * sumL;
    out[0].right = amp * sumR;
}

juce::String WarpOscModule::saveExtraState() const
{
    // Each marker begins with the semicolon that ends the list before it, which is what listAfter
    // relies on.
    return "warp1;A:" + spectrumToText (customA) + ";B:" + spectrumToText (customB);
}

void WarpOscModule::restoreExtraState (const juce::String& text)
{
    if (! text.startsWith ("warp1"))
        return;
    const auto a = textToSpectrum (listAfter (text, ";A:"));
    // Without a usable first spectrum the current ones stay in place. A missing second one is not
    // an error and takes the first.
    if (a.size() < 2)
        return;
    const auto b = textToSpectrum (listAfter (text, ";B:"));
    setCustomSpectra (a, b.size() < 2 ? a : b);
}

BRIMVALE_REGISTER_MODULE (WarpOscModule, makeWarpOscInfo)
