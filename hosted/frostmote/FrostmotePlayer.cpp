// Frostmote's registrations: the processor, the hosted card, its sample
// exchange and importer, and the player card.

#include "hosted/frostmote/FrostmotePlayer.h"

#include "engine/ModuleRegistry.h"
#include "hosted/frostmote/FrostmoteEditor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/ModuleBoundView.h"
#include "hosting/PatchPlacer.h"

namespace brvl_frostmote
{
// The info is built on the first call and kept for the life of the program, so the returned
// reference stays valid. The card registration takes this function and the processor registration
// takes its createProcessor, so both make the same kind of processor.
const brimvale::plugins::HostedPluginInfo& getFrostmotePluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "frostmote", [] { return (juce::AudioProcessor*) new FrostmoteAudioProcessor(); });
    return info;
}

namespace
{
struct FrostmoteGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit FrostmoteGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

// The waveform of the player's sound as the card's view.
using FrostmoteView = brimvale::plugins::ModuleBoundView<WaveformDisplay>;

// Shortens the table below: a knob is linear and has no step unless the last two arguments say
// otherwise.
ParamInfo knob (const char* id, const char* name, float min, float max, float def, int row, const char* unit,
                bool logarithmic = false, float step = 0.0f)
{
    return ParamInfo (id, name, min, max, def, row, unit, logarithmic, step);
}

} // namespace

ModuleInfo makeFrostmotePlayerInfo()
{
    auto info = brimvale::plugins::kit::makeSampleCardInfo (
        "frostmote", "player", "Player",
        "Frostmote whole: Load a sound and it plays through the phase vocoder - Stretch slows it down "
        "without changing the pitch, Freeze holds it on Position (gliding there over Glide). A held key "
        "plays it, pitched from C4; Play / Stop runs it without keys. Click or drag the waveform to move "
        "the playhead. ");
    const juce::StringArray offOn { "Off", "On" };
    // Apart from the two buttons, each id here is also a parameter id of FrostmoteAudioProcessor,
    // with the same range and default. A change to one of them belongs in both places, saved state
    // keys included. Character shows for Cepstral and HF Boost for Spectral because processFrame
    // uses each of them in that mode alone.
    info.params = {
        ParamInfo::makeButton ("load", "Load Sound", 0, 2),
        ParamInfo::makeButton ("play", "Play / Stop", 0, 2),
        knob ("playhead", "Position", 0.0f, 1.0f, 0.0f, 0, ""),
        knob ("timeStretch", "Stretch", 0.1f, 4.0f, 1.0f, 1, "x", true),
        ParamInfo::makeChoice ("freezeMode", "Freeze", offOn, 0, 1, 2),
        knob ("glide", "Glide", 0.0f, 1000.0f, 100.0f, 1, "ms"),
        ParamInfo::makeChoice ("freezeType", "Freeze Type", { "Spectral", "Cepstral" }, 1, 1, 2),
        knob ("character", "Character", 0.0f, 100.0f, 50.0f, 1, "%").showWhen ("freezeType", 1.0f),
        knob ("hfBoost", "HF Boost", 0.0f, 100.0f, 10.0f, 1, "%").showWhen ("freezeType", 0.0f),
        knob ("microMovement", "Movement", 0.0f, 100.0f, 20.0f, 1, "%"),
        brimvale::plugins::kit::fixedParam (ParamInfo::makeChoice (
            "fftSize", "FFT Size", { "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536" }, 3, 2, 2)),
        brimvale::plugins::kit::fixedParam (knob ("hopSize", "Overlap", 2.0f, 16.0f, 4.0f, 2, "", false, 0.5f)),
        brimvale::plugins::kit::fixedParam (
            ParamInfo::makeChoice ("windowType", "Window", { "Hann", "Blackman-Harris" }, 1, 2, 2)),
        knob ("crossfadeLength", "Crossfade", 1.0f, 8.0f, 2.0f, 2, "hops", false, 0.5f),
        ParamInfo::makeChoice ("stereoMode", "Stereo", offOn, 1, 2, 2),
        ParamInfo::makeChoice ("phaseLock", "Phase Lock", offOn, 1, 2, 2),
    };
    return info;
}

//==============================================================================
FrostmotePlayerModule::FrostmotePlayerModule() : SampleCardModule ("frostmote") {}

// Gives null when the module holds no processor or one of another type, so callers test the result
// before using it.
FrostmoteAudioProcessor* FrostmotePlayerModule::getFrostmote() const noexcept
{
    return dynamic_cast<FrostmoteAudioProcessor*> (processor.get());
}

void FrostmotePlayerModule::buttonPressed (const juce::String& paramId)
{
    auto* f = getFrostmote();
    if (f == nullptr)
        return;
    if (paramId == "play")
    {
        // This is the flag that notes drive too: a key pressed later sets it again, and releasing
        // the last held key clears it even if this button started the sound.
        f->isPlaying = ! f->isPlaying.load();
        return;
    }
    if (paramId != "load")
        return;
    // The callback captures nothing and is handed the card, so it keeps no pointer of its own to
    // this module.
    chooseAudioFiles ("Load a sound to play", false, [] (SampleCardModule& card, const juce::Array<juce::File>& files) {
        auto& module = static_cast<FrostmotePlayerModule&> (card);
        auto* f = module.getFrostmote();
        // The version goes up only after a sound was really taken over. A file that fails leaves
        // the earlier sound playing, and a message appears only if memory was the reason; other
        // failures pass silently.
        if (f->loadAudioFile (files.getFirst()))
            ++module.sampleVersion;
        else if (f->getMemoryRefusal().isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Load",
                                                    "Could not load " + files.getFirst().getFileName() + ". "
                                                        + f->getMemoryRefusal());
    });
}

std::unique_ptr<juce::Component> FrostmotePlayerModule::createExtraContentComponent()
{
    // The view keeps a reference to the processor, so without a processor there is no view to
    // make.
    if (auto* f = getFrostmote())
        return std::make_unique<FrostmoteView> (*this, *f);
    return nullptr;
}

//==============================================================================
brimvale::plugins::PatchPorts explodeFrostmote (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                                juce::Point<int> origin)
{
    // The batch lives until the function returns, so it spans the placing, the parameters, the
    // state and the sound.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int id = placer.add ("plugin.frostmote.player", 0, 0);
    placer.copyParamsFromPlugin (id, hosted);
    if (auto* module = dynamic_cast<FrostmotePlayerModule*> (placer.getModule (id)))
    {
        // State comes before the sound because setSample puts the read position and the glide back
        // to the start; the sound is then the last thing to change in the new module.
        brimvale::plugins::adoptPluginState (*module, hosted);
        auto* source = dynamic_cast<FrostmoteAudioProcessor*> (&hosted);
        if (source != nullptr && source->isAudioLoaded())
            if (auto* target = module->getFrostmote())
                // The same read-only buffer: neither processor writes it.
                target->setSample (source->getSample(), source->getSourceSampleRate());
    }
    // The ports are returned for the placed card even when the hosted processor had no sound to
    // hand on.
    return brimvale::plugins::kit::singleCardPorts ("Frostmote", id);
}

// The key "frostmote" is the one given in getFrostmotePluginInfo and is repeated for the
// processor, the sample exchange and the importer; the four strings have to stay equal.
BRIMVALE_REGISTER_HOSTED_PROCESSOR ("frostmote", getFrostmotePluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_CARD (FrostmoteGuiModule, getFrostmotePluginInfo)
BRIMVALE_REGISTER_SAMPLE_EXCHANGE ("frostmote",
                                   (brimvale::plugins::SampleExchange { getFrostmoteSample, setFrostmoteSample }))
BRIMVALE_REGISTER_HOSTED_IMPORTER ("frostmote", loadFrostmoteFile, explodeFrostmote)
BRIMVALE_REGISTER_MODULE (FrostmotePlayerModule, makeFrostmotePlayerInfo)

} // namespace brvl_frostmote
