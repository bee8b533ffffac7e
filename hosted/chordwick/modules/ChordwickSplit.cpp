/*
 * Turns the settings of one card into three connected stage modules, and loads preset files; the
 * registration at the end offers both under one id. splitIntoStageModules picks the chord stage
 * from the mode and hands over to buildStageChain, which adds the modules, copies parameters and
 * chord texts, and connects them. The discard override comes after that, so that the copying
 * cannot overwrite it.
 */
#include "hosted/chordwick/modules/ChordwickSplit.h"

#include "hosted/chordwick/ChordwickParameters.h"
#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosted/chordwick/modules/ChordwickStageModule.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_chordwick
{
brimvale::plugins::PatchPorts buildStageChain (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source,
                                               juce::Point<int> origin, const juce::String& filterType,
                                               const juce::String& chordType, const juce::String& transposeType)
{
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int filter = placer.add (filterType, 0, 0);
    const int chord = placer.add (chordType, 290, 0);
    const int transpose = placer.add (transposeType, 580, 0);
    if (filter < 0 || chord < 0 || transpose < 0)
    {
        // Half a chain would play something else than the card did.
        for (int id : { filter, chord, transpose })
            if (id >= 0)
                patch.removeModule (id);
        return {};
    }

    for (int id : { filter, chord, transpose })
        placer.copyParamsFromPlugin (id, source);

    // The custom chord texts are copied separately from the parameters, and only into a per-note
    // stage. If either cast gives null the texts are left out and the chain still stands.
    auto* from = dynamic_cast<ChordwickProcessor*> (&source);
    auto* stage = dynamic_cast<ChordwickStage*> (placer.getModule (chord));
    if (from != nullptr && stage != nullptr && stage->getStageKind() == perNoteStage)
        for (int pc = 0; pc < pitchClasses; ++pc)
            stage->setCustomChordText (pc, from->getCustomChordText (pc));

    placer.connect (filter, "midiOut", chord, "midiIn");
    placer.connect (chord, "midiOut", transpose, "midiIn");

    // The two ends left unconnected, the filter's input and the transpose's output, become the
    // ports of the whole chain.
    brimvale::plugins::PatchPorts ports;
    ports.name = "Chordwick";
    ports.midiIns.push_back ({ filter, "midiIn" });
    ports.midiOuts.push_back ({ transpose, "midiOut" });
    return ports;
}

brimvale::plugins::PatchPorts splitIntoStageModules (BrimvaleZuzaderAudioProcessor& patch,
                                                     juce::AudioProcessor& source, juce::Point<int> origin)
{
    const float read = brimvale::plugins::getPluginParamValue (source, "mode", 0.0f);
    // The fraction is cut off and the result held to the three entries of chordTypes: 1.9 gives 1,
    // 5 gives 2, and a NaN or an infinity gives 0.
    const int mode = std::isfinite (read) ? juce::jlimit (0, 2, (int) read) : 0;
    const char* chordTypes[] = { "plugin.chordwick.manual", "plugin.chordwick.scale", "plugin.chordwick.pernote" };
    auto ports = buildStageChain (patch, source, origin, "plugin.chordwick.filter", chordTypes[mode],
                                  "plugin.chordwick.transpose");
    // Only the scale mode filters the card's input notes.
    if (ports.name.isNotEmpty() && mode != 1)
        brimvale::plugins::PatchPlacer (patch, origin).setParam (ports.midiIns.front().moduleId, "discard", 0.0f);
    return ports;
}

bool importPreset (juce::AudioProcessor& processor, const juce::File& file)
{
    // The cast turns away any other processor before the file is touched.
    auto* chordwick = dynamic_cast<ChordwickProcessor*> (&processor);
    return chordwick != nullptr && chordwick->loadPresetFile (file);
}
} // namespace brvl_chordwick

BRIMVALE_REGISTER_HOSTED_IMPORTER ("chordwick", brvl_chordwick::importPreset, brvl_chordwick::splitIntoStageModules)
