// Feeds arbitrary bytes to Pinecrest's readers: the modelled engine's program
// and bank files (".fxp", ".fxb"), a bare program chunk, and the processor
// state (also what a ".pcpreset" holds and what a patch carries for the card).
// A finding is a crash, a sanitizer report, a hang, runaway memory, a number
// that is not finite reaching the parameters or the sound, a refused state
// that changed the processor, or a saved state that does not read back to
// itself.

#include "fuzz/ProcessorFuzz.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
using namespace brvl_pinecrest;

PinecrestAudioProcessor& first() { return brimvale::fuzz::processorForTheRun<PinecrestAudioProcessor> (44100.0, 64); }

bool finiteEnvelope (const PinecrestEnvelopeParams& e)
{
    return std::isfinite (e.attack) && std::isfinite (e.decay) && std::isfinite (e.sustain) && std::isfinite (e.fade)
           && std::isfinite (e.release);
}

bool finitePatch (const OriginalPatch& p)
{
    const double values[] = { p.osc1Mix, p.osc2Mix,   p.cutoff,     p.resonance,  p.envDepth,  p.lfoRate, p.lfoAttack,
                              p.volume,  p.velocity,  p.glideTime,  p.glideBend,  p.drive,     p.spread,  p.detune,
                              p.balance, p.chorusWet, p.chorusTime, p.chorusRate, p.bendRange, p.tempo };
    for (double v : values)
        if (! std::isfinite (v))
            return false;
    for (const auto& slot : p.matrix)
        if (! std::isfinite (slot.amount))
            return false;
    return finiteEnvelope (p.ampEnvelope) && finiteEnvelope (p.filterEnvelope);
}

bool finiteParameters (PinecrestAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            return false;
    return true;
}

// Two saved states as documents, the parameters' value texts left out.
bool sameApartFromValueTexts (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    auto x = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int) a.getSize());
    auto y = juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
    if (x == nullptr || y == nullptr)
        return false;
    for (auto* doc : { x.get(), y.get() })
        for (auto* param : doc->getChildWithTagNameIterator ("PARAM"))
            param->removeAttribute ("value");
    return x->isEquivalentTo (y.get(), false);
}

// A held note on the current settings: every sample finite.
bool playsFinite (PinecrestAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int b = 0; b < 4; ++b)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
    }
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    p.processBlock (buffer, midi);
    return true;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto seed = [&] (const char* name, char kind, const void* bytes, size_t size) {
        juce::MemoryBlock b (&kind, 1);
        b.append (bytes, size);
        folder.getChildFile (name).replaceWithData (b.getData(), b.getSize());
    };
    OriginalPatch patch;
    patch.filterType = 2;
    patch.lfoSync = 11;
    patch.matrix[0] = { 9, 19, 0.5 };
    patch.voices = 5;
    const auto fxp = writeOriginalFxp (patch, "Seed Program");
    seed ("fxp", 0, fxp.data(), fxp.size());
    const auto fxb = writeOriginalFxb (patch, "Seed Bank");
    seed ("fxb", 0, fxb.data(), fxb.size());
    const auto chunk = writeOriginalChunk (patch, "Seed Chunk");
    seed ("chunk", 1, chunk.data(), chunk.size());

    PinecrestAudioProcessor p;
    std::vector<float> ramp (2048 * 2);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) (i % 2048) / 1024.0f - 1.0f;
    p.storeWavetable (1, makeWavetable ("Seed", ramp));
    juce::MemoryBlock state;
    p.getStateInformation (state);
    seed ("state", 2, state.getData(), state.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = first();
    // An exact copy, so the sanitizers see a read one byte past the end.
    const std::unique_ptr<std::uint8_t[]> bytes (new std::uint8_t[size - 1]);
    std::memcpy (bytes.get(), data + 1, size - 1);
    const size_t n = size - 1;

    switch (data[0] % 3)
    {
        case 0:
        case 1:
        {
            const auto result =
                data[0] % 3 == 0 ? readOriginalFxp (bytes.get(), n) : parseOriginalChunk (bytes.get(), n);
            if (! result.ok)
            {
                if (result.message.empty())
                    std::abort(); // a refusal always says why
                return 0;
            }
            if (! finitePatch (result.patch))
                std::abort();
            // What was read, written again, reads back.
            const auto again = writeOriginalFxp (result.patch, cutUtf8 (result.name, 64));
            if (! readOriginalFxp (again.data(), again.size()).ok)
                std::abort();
            applyOriginalPatch (p.state, result.patch);
            setParameterPlain (p.state, ids::engine, 1.0);
            break;
        }
        default:
        {
            juce::MemoryBlock before, after;
            p.getStateInformation (before);
            if (! p.tryRestoreState (bytes.get(), (int) n))
            {
                p.getStateInformation (after);
                if (after != before)
                    std::abort();
                return 0;
            }
            // A saved state reads back in a fresh processor to the same
            // document and the same values. A value's text may move by the
            // rounding of the parameter's float conversions, which depends
            // on what the processor held before, so values are compared as
            // the parameters hold them.
            juce::MemoryBlock saved, reread;
            p.getStateInformation (saved);
            PinecrestAudioProcessor q;
            if (! q.tryRestoreState (saved.getData(), (int) saved.getSize()))
                std::abort();
            q.getStateInformation (reread);
            if (! sameApartFromValueTexts (saved, reread))
                std::abort();
            const auto& mine = p.getParameters();
            const auto& theirs = q.getParameters();
            for (int i = 0; i < mine.size(); ++i)
                if (std::abs (mine[i]->getValue() - theirs[i]->getValue()) > 1.0e-5f)
                    std::abort();
            break;
        }
    }

    if (! finiteParameters (p) || ! playsFinite (p))
        std::abort();
    return 0;
}
