/*
 * Turns a Quillon card into a wired set of stage cards in the patch. The shared cards and their
 * links come first; then one pass for each Sound that is on places its own cards and joins them to
 * the shared Bus. A Sound's values are read partly through the card's edited Sound, so that
 * selection has to move before they are read. The returned ports name the Output card's audio as
 * the way out.
 */
#include "hosted/quillon/modules/QuillonSplit.h"

#include "hosted/quillon/modules/QuillonOscModule.h"
#include "hosted/quillon/modules/QuillonVoiceModules.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

namespace brvl_quillon
{
using brimvale::plugins::getPluginParamValue;

bool loadQuillonPreset (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* quillon = dynamic_cast<QuillonAudioProcessor*> (&processor);
    return quillon != nullptr && quillon->loadPresetFile (file);
}

brimvale::plugins::PatchPorts splitQuillonPreset (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                                  juce::Point<int> origin)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    // Null when hosted is some other processor: cards are still placed from parameter reads, but
    // no state, edited Sound or wave is carried over.
    auto* proc = dynamic_cast<QuillonAudioProcessor*> (&hosted);
    const auto read = [&hosted] (const juce::String& id, float fallback) { return getPluginParamValue (hosted, id, fallback); };

    const int bus = placer.add ("plugin.quillon.bus", 1300, 200);
    placer.copyParamsFromPlugin (bus, hosted);
    const int insert = placer.add ("plugin.quillon.insert", 1650, 0);
    placer.copyParamsFromPlugin (insert, hosted);
    // The card's effect-mod macro is its Q; on the Insert card it is F.
    placer.setParam (insert, "quilF", juce::jlimit (-1.0f, 1.0f, read ("quilQ", 0.0f)));
    const int reverb = placer.add ("plugin.quillon.reverb", 1650, 400);
    placer.copyParamsFromPlugin (reverb, hosted);
    const int output = placer.add ("plugin.quillon.output", 2000, 200);

    // Macro N and its destination: what the card adds to the reverb's amount
    // or the insert's mix carries over as a fixed value.
    const float n = read ("quilN", 0.0f);
    // Destinations 0 and 4 are the ones that change a value here. With a reverb amount of 0.25 and
    // N at 0.6, destination 0 sets 0.25 + 0.3 = 0.55. This has to follow copyParamsFromPlugin, or
    // the copy could put the plain amount back.
    const int nDest = (int) std::lround (read ("quilNDest", 0.0f));
    if (nDest == 0)
        placer.setParam (reverb, "revAmount", juce::jlimit (0.0f, 1.0f, read ("revAmount", 0.25f) + 0.5f * n));
    else if (nDest == 4)
        placer.setParam (insert, "fxMix", juce::jlimit (0.0f, 1.0f, read ("fxMix", 0.35f) + 0.5f * n));

    placer.connect (bus, "dryOut", output, "dryIn");
    placer.connect (bus, "insOut", insert, "audioIn");
    placer.connect (insert, "audioOut", output, "insIn");
    placer.connect (bus, "revOut", reverb, "audioIn");
    placer.connect (reverb, "audioOut", output, "revIn");

    // One snapshot, taken before the loop first changes the edited Sound, so each Voice starts
    // from the same state.
    juce::MemoryBlock state;
    if (proc != nullptr)
    {
        const juce::ScopedLock sl (proc->getCallbackLock());
        proc->getStateInformation (state);
    }

    brimvale::plugins::PatchPorts ports;
    ports.name = "Quillon";
    ports.audioOuts.push_back ({ output, "audioOut" });

    int row = 0;
    for (int s = 0; s < numSounds; ++s)
    {
        const juce::String sn (s);
        // If its switch gives no value, the first Sound counts as on and the others as off. A
        // Sound that is off takes no band: with indexes 0 and 2 on, the rows are 0 and 1520.
        if (read ("soundOn" + sn, s == 0 ? 1.0f : 0.0f) < 0.5f)
            continue;
        const int voiceId = placer.add ("plugin.quillon.voice", 0, row);
        auto* voice = dynamic_cast<QuillonVoiceModule*> (placer.getModule (voiceId));
        if (voice == nullptr || voice->getQuillon() == nullptr)
            continue;
        if (state.getSize() > 0)
        {
            // The Voice card holds a Quillon of its own, with its own callback lock. The whole
            // card's state goes in before applySound names the Sound to use.
            auto* own = voice->getQuillon();
            const juce::ScopedLock sl (own->getCallbackLock());
            own->setStateInformation (state.getData(), (int) state.getSize());
        }
        placer.setParam (voiceId, "sound", (float) s);
        voice->applySound (s);

        // The Sound's own values: the card's edited Sound while they are read.
        const juce::ScopedLock hostedLock (hosted.getCallbackLock());
        if (proc != nullptr)
        {
            // Ids such as panA or grit name no Sound and follow the edited one, so this comes
            // before those reads. hostedLock is held to the end of the pass to keep the selection
            // from changing halfway. Ids ending in sn name their Sound directly.
            proc->setEditSound (s);
            placer.copyParamsFromPlugin (voiceId, hosted,
                                         [s] (const ParamInfo& p) { return quillonSoundParamId (p.id, s); });
            // Set once more, because the copy may have written another value over it.
            placer.setParam (voiceId, "sound", (float) s);
        }

        const bool ring = read ("ringMod", 0.0f) > 0.0001f;
        // With a Ring the filters move right to 1100, which leaves 760 for the Ring card.
        const int filterX = ring ? 1100 : 760;
        int oscs[2] = { -1, -1 }, filters[2] = { -1, -1 };
        for (int i = 0; i < 2; ++i)
        {
            const int osc = oscs[i] = placer.add ("plugin.quillon.osc", 380, row + 330 * i);
            placer.setParam (osc, "osc", (float) i);
            placer.setParam (osc, "pan", read (i == 0 ? "panA" : "panB", 0.0f));
            placer.setParam (osc, "grit", read ("grit", 0.0f));
            placer.setParam (osc, "bits", read ("bitCrush", 16.0f));
            placer.setParam (osc, "smooth", read (i == 0 ? "wtSmooth" : "wtSmoothB", 0.0f));
            placer.setParam (osc, "width", read ("stereoWidth", 0.5f));
            placer.setParam (osc, "phase", read ("stereoPhase", 0.0f));
            if (proc != nullptr)
            {
                placer.setParam (osc, "engine", read ("oscEngine", 0.0f) > 0.5f ? 1.0f : 0.0f);
                placer.setParam (osc, "interp", read ("frameInterp", 1.0f) > 0.5f ? 1.0f : 0.0f);
                placer.setParam (osc, "gritVintage", read ("gritVintage", 1.0f) > 0.5f ? 1.0f : 0.0f);
                // A Sound without a wave of its own plays Sound 1's, as the
                // card does.
                WaveFrames frames;
                int cycle = 0;
                // Each Sound has two slots: s = 2, i = 1 asks for slot 5 and falls back to slot 1.
                // If no frames come back, the Osc card gets no table and stays silent.
                if (! proc->copySlotFrames (i + 2 * s, frames, cycle))
                    proc->copySlotFrames (i, frames, cycle);
                if (! frames.empty())
                    if (auto* oscModule = dynamic_cast<QuillonOscModule*> (placer.getModule (osc)))
                        oscModule->installTable (std::move (frames), cycle);
            }
            placer.connect (voiceId, i == 0 ? "pitchA" : "pitchB", osc, "pitchIn");
            placer.connect (voiceId, i == 0 ? "posA" : "posB", osc, "posIn");
            placer.connect (voiceId, i == 0 ? "ampA" : "ampB", osc, "ampIn");

            const int filter = filters[i] = placer.add ("plugin.quillon.filter", filterX, row + 330 * i);
            placer.setParam (filter, "filterType", read ("filterType", 0.0f));
            placer.setParam (filter, "filterFreq", read ("filterFreq", 20000.0f));
            placer.setParam (filter, "filterQ", read ("filterQ", 0.707f));
            placer.setParam (filter, "level", read ("soundGain" + sn, 1.0f));
            placer.connect (voiceId, i == 0 ? "cutA" : "cutB", filter, "cutoffIn");
            // Bus value 0, also the fallback, sends the filter to the insert, any other value to
            // the dry path; the reverb send is connected either way.
            const int b = (int) std::lround (read ((i == 0 ? "fxBusA" : "fxBusB") + sn, 0.0f));
            placer.connect (filter, "audioOut", bus, b != 0 ? "dryIn" : "insIn");
            placer.connect (filter, "audioOut", bus, "revIn");
        }
        if (ring)
        {
            // Raw Out is taken before Amp In, so the Ring card gets the two amp signals
            // separately. Its two outputs go on to the same filters the oscillators would feed
            // directly.
            const int ringId = placer.add ("plugin.quillon.ring", 760, row + 120);
            placer.setParam (ringId, "ringMod", read ("ringMod", 0.0f));
            placer.connect (oscs[0], "audioOut", ringId, "aIn");
            placer.connect (oscs[1], "audioOut", ringId, "bIn");
            placer.connect (oscs[0], "rawOut", ringId, "aRaw");
            placer.connect (oscs[1], "rawOut", ringId, "bRaw");
            placer.connect (voiceId, "ampA", ringId, "ampA");
            placer.connect (voiceId, "ampB", ringId, "ampB");
            placer.connect (ringId, "aOut", filters[0], "audioIn");
            placer.connect (ringId, "bOut", filters[1], "audioIn");
        }
        else
        {
            placer.connect (oscs[0], "audioOut", filters[0], "audioIn");
            placer.connect (oscs[1], "audioOut", filters[1], "audioIn");
        }
        row += quillonSplitBandHeight;
    }

    // hostedLock ended with each pass, so the lock is taken again here. The card is left on its
    // first Sound, whichever one was being edited before the split.
    if (proc != nullptr)
    {
        const juce::ScopedLock sl (proc->getCallbackLock());
        proc->setEditSound (0);
    }
    return ports;
}
} // namespace brvl_quillon

BRIMVALE_REGISTER_HOSTED_IMPORTER ("quillon", brvl_quillon::loadQuillonPreset, brvl_quillon::splitQuillonPreset)
