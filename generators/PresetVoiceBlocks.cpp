// The sound-making blocks of a preset build: Warp oscillators and noise, the
// curve envelope, the arpeggiator of "Arp" presets and the panning stage.

#include "generators/PresetPatchBuilder.h"

#include "modules/osc/WarpOscModule.h"

#include <cmath>

namespace brimvale::presets
{
namespace
{
// Fine tuning folded into (-100, 100] cents (exactly -100 stays), whole
// hundreds moving the transpose. Closed form, so a huge value costs nothing.
void foldFineTuning (double& transpose, double& fine)
{
    // The sign is set aside so both directions fold alike: 250 becomes fine 50 with transpose up
    // 2, and -150 becomes fine -50 with transpose down 1.
    const double sign = fine < 0.0 ? -1.0 : 1.0;
    double f = std::abs (fine);
    if (f <= 100.0)
        return;
    double r = std::fmod (f, 100.0), k = std::floor (f / 100.0);
    // Whole hundreds keep 100 cents in fine instead of dropping to 0: 200 becomes fine 100 with
    // transpose up 1, the same pitch.
    if (r == 0.0)
    {
        r = 100.0;
        k -= 1.0;
    }
    fine = sign * r;
    transpose += sign * k;
}

bool declaresInput (const ModuleInstance& m, const juce::String& port)
{
    if (m.info == nullptr)
        return false;
    // The direction is compared as well as the id, so an output port of the same name does not
    // count.
    for (auto& p : m.info->ports)
        if (p.direction == PortInfo::input && p.id == port)
            return true;
    return false;
}

std::uint32_t hash31 (const juce::String& text)
{
    // Unsigned arithmetic wraps by definition, so a name of any length gives the same hash on
    // every run. "Ab" gives 65 * 31 + 98 = 2113.
    std::uint32_t h = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        h = h * 31u + (std::uint32_t) p.getAndAdvance();
    return h;
}
} // namespace

// Fills the oscillator list that addArpeggiator walks later. A record without "i" gets index 1,
// and the noise source is stored last with index 0.
void PresetPatchContext::addOscillators()
{
    if (auto* list = preset.getProperty ("osc", {}).getArray())
        for (auto& osc : *list)
            oscillators.push_back (addOscillator ({}, osc, readIntProperty (osc, "i", 1, -1000, 1000)));

    const auto& noise = preset.getProperty ("noise", {});
    if (noise.isObject())
    {
        // The noise entry is rewritten with the keys of an oscillator record, its "type" moving to
        // "noise", so that addOscillator handles both kinds. The var takes over ownership of the
        // new object.
        auto* record = new juce::DynamicObject();
        record->setProperty ("vol", noise.getProperty ("vol", {}));
        record->setProperty ("noise", noise.getProperty ("type", {}));
        record->setProperty ("dest", noise.getProperty ("dest", {}));
        oscillators.push_back (addOscillator ({}, juce::var (record), 0));
    }
}

// Adds one source and returns its completed record. moduleId is the sound generator itself, while
// outputId and outputPort name the place where its audio leaves, which can be a later module.
// Cables that carry the sound onward have to start from the latter.
PresetOscillator PresetPatchContext::addOscillator (PresetOscillator record, const juce::var& osc, int index)
{
    auto& s = sketch;
    record.index = index;
    record.dest = readTextProperty (osc, "dest", "f1");
    record.level = juce::jlimit (0.0f, 1.0f, readFloatProperty (osc, "vol", 0.5f));

    // A void property (a noise record without "type") is not a text.
    const auto& noiseType = osc.getProperty ("noise", {});
    if (noiseType.isString())
    {
        const int noise = s.add ("osc.noise", 1);
        s.setChoice (noise, "type", noiseType.toString() == "pink" ? "Pink" : "White");
        s.set (noise, "level", juce::jlimit (0.0f, 1.0f, record.level * 0.8f));
        s.set (noise, "voices", (float) voices);
        // Noise is shaped by a volume module driven by the amplitude envelope, whereas the warp
        // oscillator below takes the envelope at its own input. The record therefore names the
        // volume module as its output, so that nothing picks up the unshaped noise.
        const int volume = s.add ("util.volume", 2);
        s.connect (noise, "audioOut", volume, "audioIn");
        s.connect (ampEnvelopeId, "envOut", volume, "volMod");
        record.moduleId = noise;
        record.outputId = volume;
        record.outputPort = "audioOut";
        return record;
    }

    const int id = s.add ("osc.warp", 1);
    record.moduleId = id;
    s.set (id, "volume", record.level);

    double transpose = readFloatProperty (osc, "tr", 0.0f), fine = readFloatProperty (osc, "fine", 0.0f);
    // Folding comes before the limit, so the semitones moved out of fine count towards it:
    // transpose 47 with fine 250 becomes 49 and is then held at 48, with fine 50.
    foldFineTuning (transpose, fine);
    s.set (id, "transpose", (float) juce::jlimit (-48.0, 48.0, transpose));
    s.set (id, "fine", (float) fine);

    s.set (id, "unison", (float) readIntProperty (osc, "uni", 1, 1, 16));
    // The default of 20 varies between 16 and 25. This is the first draw of a warp oscillator;
    // shape and warp amount follow when they apply. Adding, dropping or moving a draw changes all
    // later variations of the same seed.
    s.set (id, "detune", juce::jlimit (0.0f, 200.0f, dice.scaleJitter (readFloatProperty (osc, "det", 20.0f), 0.25f)));
    s.set (id, "spread", readFloatProperty (osc, "spread", 80.0f));
    s.set (id, "blend", readFloatProperty (osc, "blend", 80.0f));
    s.set (id, "voices", (float) voices);
    if (glide > 0.0f)
        s.set (id, "glide", juce::jlimit (0.0f, 1000.0f, glide));

    // A stored spectrum replaces the shape setting, so shape is fixed at 0 and no draw is made for
    // it. Without a "B" array the "A" spectrum fills both places.
    const auto& spectrumA = osc.getProperty ("A", {});
    if (spectrumA.isArray())
    {
        s.setChoice (id, "wave", "Custom");
        s.set (id, "shape", 0.0f);
        // The cast gives null when the module is not there or is of another type, and the spectra
        // are then left out.
        if (auto* warp = dynamic_cast<WarpOscModule*> (s.findModule (id)))
        {
            const auto& spectrumB = osc.getProperty ("B", {});
            warp->setCustomSpectra (parseSpectrum (spectrumA), parseSpectrum (spectrumB.isArray() ? spectrumB : spectrumA));
        }
    }
    else
        s.set (id, "shape", dice.jitter (readFloatProperty (osc, "shape", 50.0f), 6.0f, 0.0f, 100.0f));

    // Without a text in "wm" the warp settings are left alone and their draw is not made.
    const auto& warpMode = osc.getProperty ("wm", {});
    if (warpMode.isString())
    {
        s.setChoice (id, "warpMode", warpMode.toString());
        s.set (id, "warp", dice.jitter (readFloatProperty (osc, "wa", 0.0f), 8.0f, 0.0f, 100.0f));
    }

    s.connect (ampEnvelopeId, "envOut", id, "envIn");
    record.outputId = id;
    record.outputPort = "audioOut";

    // Pans from -5 to 5 get no panning module. This has to follow the output assignment above,
    // because addPanning cables from the record's current output.
    const float pan = readFloatProperty (osc, "pan", 0.0f);
    if (std::abs (pan) > 5.0f)
        addPanning (record, pan);
    return record;
}

// A void or partial record is filled up with the defaults given here. Attack, decay and release
// each take one draw, in that order, even when their value is a default; the default decay of 300
// varies between 250 and 360. Delay, hold, sustain and the curves are built as stored.
int PresetPatchContext::addCurveEnvelope (const juce::var& env, float amount, int column)
{
    auto& s = sketch;
    const int id = s.add ("util.curveenv", column);
    s.set (id, "delay", readFloatProperty (env, "delay", 0.0f));
    s.set (id, "attack", dice.scaleJitter (readFloatProperty (env, "attack", 1.0f), 0.15f));
    s.set (id, "hold", readFloatProperty (env, "hold", 0.0f));
    s.set (id, "decay", dice.scaleJitter (readFloatProperty (env, "decay", 300.0f), 0.2f));
    s.set (id, "sustain", readFloatProperty (env, "sustain", 100.0f));
    s.set (id, "release", dice.scaleJitter (readFloatProperty (env, "release", 100.0f), 0.2f));
    s.set (id, "aCurve", juce::jlimit (-15.0f, 15.0f, readFloatProperty (env, "ac", 0.0f)));
    s.set (id, "dCurve", juce::jlimit (-15.0f, 15.0f, readFloatProperty (env, "dc", -2.0f)));
    s.set (id, "rCurve", juce::jlimit (-15.0f, 15.0f, readFloatProperty (env, "rc", -2.0f)));
    s.set (id, "amount", juce::jlimit (-100.0f, 100.0f, amount));
    return id;
}

void PresetPatchContext::addArpeggiator()
{
    // A stream of its own, so the arpeggio does not move with the variations.
    Dice arpDice (seed ^ hash31 (readTextProperty (preset, "name", {})));
    auto& s = sketch;
    const int arp = s.add ("util.arp", 0);

    // Repeated entries raise the odds: 1/16 holds three of the six places, and Up holds two.
    static const char* const divisions[] { "1/16", "1/16", "1/16", "1/8", "1/8T", "1/16T" };
    static const char* const modes[] { "Up", "Up", "Up/Down", "Down", "Random", "As Played" };
    s.setChoice (arp, "division", divisions[arpDice.nextInt (6)]);
    s.setChoice (arp, "mode", modes[arpDice.nextInt (6)]);
    // Two octaves is the usual result, with a chance of 0.55. A second draw is made only
    // otherwise, and picks 1 or 3.
    float octaves = 2.0f;
    if (arpDice.nextFloat() >= 0.55f)
        octaves = arpDice.nextFloat() < 0.5f ? 1.0f : 3.0f;
    s.set (arp, "octaves", octaves);
    // Gate lies between 35 and 75. Swing is 0 in about seven builds of ten, else between 8 and 25.
    s.set (arp, "gate", arpDice.nextFloat() * 40.0f + 35.0f);
    s.set (arp, "swing", arpDice.nextFloat() < 0.3f ? arpDice.nextFloat() * 17.0f + 8.0f : 0.0f);

    // Needs the oscillator list complete. The arpeggio goes to addMidiIn where a module declares
    // it, to midiIn otherwise, and a module with neither gets no cable.
    for (auto& o : oscillators)
        if (auto* m = s.getProcessor().findModule (o.moduleId))
        {
            if (declaresInput (*m, "addMidiIn"))
                s.connect (arp, "midiOut", o.moduleId, "addMidiIn");
            else if (declaresInput (*m, "midiIn"))
                s.connect (arp, "midiOut", o.moduleId, "midiIn");
        }
}

void PresetPatchContext::addPanning (PresetOscillator& record, float pan)
{
    // A record holds at most one panning stage; a second call returns without changing the pan
    // already set.
    if (record.panModuleId != -1)
        return;
    auto& s = sketch;
    const int id = s.add ("util.panning", 2);
    s.set (id, "pan", juce::jlimit (-100.0f, 100.0f, pan));
    s.connect (record.outputId, record.outputPort, id, "audioIn");
    // The panning module becomes the record's output, so cables made from it afterwards carry the
    // panned signal.
    record.panModuleId = record.outputId = id;
    record.outputPort = "audioOut";
}

juce::String filterModulationPort (const juce::String& filterType)
{
    if (filterType == "filter.svf" || filterType == "filter.ladder")
        return "cutoffMod";
    if (filterType == "filter.combfilter")
        return "pitchIn";
    if (filterType == "filter.formant")
        return "vowelIn";
    // Also the answer for an empty type.
    return "modIn";
}

std::vector<std::complex<float>> parseSpectrum (const juce::var& values)
{
    // The DC term is put in first, so the first pair lands at index 1, the fundamental.
    std::vector<std::complex<float>> spectrum { { 0.0f, 0.0f } };
    auto* list = values.getArray();
    if (list == nullptr)
        return spectrum;
    // Integers limited before conversion (levels to at most +3 decades, so the
    // table's energy sums stay finite); the oscillator holds 64 harmonics.
    const auto readInt = [] (const juce::var& v, int lo, int hi) {
        // An entry that is neither number nor text reads as 0, which as a level means amplitude 1,
        // not silence.
        const double d = v.isString() || v.isDouble() || v.isInt() || v.isInt64() || v.isBool() ? (double) v : 0.0;
        return std::isfinite (d) ? (int) juce::jlimit ((double) lo, (double) hi, d) : 0;
    };
    // Stops at 65 elements, the DC term and 64 harmonics. A last level without a phase is ignored.
    for (int i = 0; i + 1 < list->size() && (int) spectrum.size() <= 64; i += 2)
    {
        const int level = readInt (list->getReference (i), -999, 120);
        const int phase = readInt (list->getReference (i + 1), -100000, 100000);
        // Forty units are a factor of ten: level 0 gives 1 and -40 gives 0.1. Anything below -999
        // was limited to it and is silent as well.
        const float a = level < -998 ? 0.0f : std::pow (10.0f, (float) level / 40.0f);
        // Degrees to radians: level 0 with phase 90 gives roughly (0, 1).
        const float angle = (float) phase * 0.017453292f;
        spectrum.push_back (a * std::complex<float> (std::cos (angle), std::sin (angle)));
    }
    return spectrum;
}
} // namespace brimvale::presets
