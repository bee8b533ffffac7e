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

brimvale::plugins::SampleExchange makeFrostmoteSampleExchange()
{
    brimvale::plugins::SampleExchange exchange;
    exchange.get = getFrostmoteSample;
    exchange.set = setFrostmoteSample;
    return exchange;
}

// The waveform of the player's sound as the card's view.
using FrostmoteView = brimvale::plugins::ModuleBoundView<WaveformDisplay>;

ParamInfo knob (const char* id, const char* name, float min, float max, float def, int row, const char* unit,
                bool logarithmic = false, float step = 0.0f)
{
    return ParamInfo (id, name, min, max, def, row, unit, logarithmic, step);
}

ParamInfo fixed (ParamInfo p)
{
    p.modulatable = false;
    return p;
}
} // namespace

ModuleInfo makeFrostmotePlayerInfo()
{
    const auto record = brimvale::plugins::makeHostedPluginInfo ("frostmote");
    ModuleInfo info;
    info.id = "plugin.frostmote.player";
    info.name = record.name + " - Player";
    info.description = "Frostmote whole: Load a sound and it plays through the phase vocoder - Stretch slows it down "
                       "without changing the pitch, Freeze holds it on Position (gliding there over Glide). A held key "
                       "plays it, pitched from C4; Play / Stop runs it without keys. Click or drag the waveform to move "
                       "the playhead. ";
    info.category = soundGeneration;
    info.sortOrder = 400;
    info.colour = record.colour;
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    const juce::StringArray offOn { "Off", "On" };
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
        fixed (ParamInfo::makeChoice ("fftSize", "FFT Size",
                                      { "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536" }, 3, 2, 2)),
        fixed (knob ("hopSize", "Overlap", 2.0f, 16.0f, 4.0f, 2, "", false, 0.5f)),
        fixed (ParamInfo::makeChoice ("windowType", "Window", { "Hann", "Blackman-Harris" }, 1, 2, 2)),
        knob ("crossfadeLength", "Crossfade", 1.0f, 8.0f, 2.0f, 2, "hops", false, 0.5f),
        ParamInfo::makeChoice ("stereoMode", "Stereo", offOn, 1, 2, 2),
        ParamInfo::makeChoice ("phaseLock", "Phase Lock", offOn, 1, 2, 2),
    };
    return info;
}

//==============================================================================
FrostmotePlayerModule::FrostmotePlayerModule() : InstanceModule ("frostmote") {}

FrostmoteAudioProcessor* FrostmotePlayerModule::getFrostmote() const noexcept
{
    return dynamic_cast<FrostmoteAudioProcessor*> (processor.get());
}

bool FrostmotePlayerModule::hasEmbeddedSample() const
{
    auto* f = getFrostmote();
    return f != nullptr && f->isAudioLoaded();
}

std::shared_ptr<juce::AudioBuffer<float>> FrostmotePlayerModule::getEmbeddedSample (double* rate) const
{
    auto* f = getFrostmote();
    if (f == nullptr)
        return nullptr;
    double r = 0.0;
    // Held as it is: the processor never writes a sound it was given.
    auto sound = std::const_pointer_cast<juce::AudioBuffer<float>> (getFrostmoteSample (*f, r));
    if (sound != nullptr && rate != nullptr)
        *rate = r;
    return sound;
}

void FrostmotePlayerModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    if (auto* f = getFrostmote())
    {
        setFrostmoteSample (*f, std::move (sample), rate);
        ++sampleVersion;
    }
}

void FrostmotePlayerModule::buttonPressed (const juce::String& paramId)
{
    auto* f = getFrostmote();
    if (f == nullptr)
        return;
    if (paramId == "play")
    {
        f->isPlaying = ! f->isPlaying.load();
        return;
    }
    if (paramId != "load")
        return;
    fileChooser = std::make_unique<juce::FileChooser> ("Load a sound to play", juce::File(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", true);
    juce::WeakReference<SynthModule> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser) {
                                  auto* module = dynamic_cast<FrostmotePlayerModule*> (self.get());
                                  const auto file = chooser.getResult();
                                  if (module == nullptr || module->getFrostmote() == nullptr
                                      || file.getFullPathName().isEmpty() || ! file.existsAsFile())
                                      return;
                                  if (module->getFrostmote()->loadAudioFile (file))
                                      ++module->sampleVersion;
                              });
}

std::unique_ptr<juce::Component> FrostmotePlayerModule::createExtraContentComponent()
{
    if (auto* f = getFrostmote())
        return std::make_unique<FrostmoteView> (*this, *f);
    return nullptr;
}

//==============================================================================
brimvale::plugins::PatchPorts explodeFrostmote (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                                juce::Point<int> origin)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int id = placer.add ("plugin.frostmote.player", 0, 0);
    placer.copyParamsFromPlugin (id, hosted);
    if (auto* module = dynamic_cast<FrostmotePlayerModule*> (placer.getModule (id)))
    {
        brimvale::plugins::adoptPluginState (*module, hosted);
        auto* source = dynamic_cast<FrostmoteAudioProcessor*> (&hosted);
        if (source != nullptr && source->isAudioLoaded())
            if (auto* target = module->getFrostmote())
                // The same read-only buffer: neither processor writes it.
                target->setSample (source->getSample(), source->getSourceSampleRate());
    }
    brimvale::plugins::PatchPorts ports;
    ports.name = "Frostmote";
    ports.audioOuts.push_back ({ id, "audioOut" });
    ports.midiIns.push_back ({ id, "midiIn" });
    return ports;
}
} // namespace brvl_frostmote

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("frostmote", brvl_frostmote::getFrostmotePluginInfo().createProcessor)

namespace
{
using brvl_frostmote::FrostmoteGuiModule;
using brvl_frostmote::FrostmotePlayerModule;
using brvl_frostmote::getFrostmotePluginInfo;
using brvl_frostmote::makeFrostmotePlayerInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (FrostmoteGuiModule, getFrostmotePluginInfo)
BRIMVALE_REGISTER_SAMPLE_EXCHANGE ("frostmote", brvl_frostmote::makeFrostmoteSampleExchange())
BRIMVALE_REGISTER_HOSTED_IMPORTER ("frostmote", brvl_frostmote::loadFrostmoteFile, brvl_frostmote::explodeFrostmote)
BRIMVALE_REGISTER_MODULE (FrostmotePlayerModule, makeFrostmotePlayerInfo)
