// Belltrove's registrations (processor, card, sample exchange, bank module
// and split) and the bank module itself.

#include "hosted/belltrove/BelltroveBank.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/belltrove/BelltroveProcessor.h"
#include "hosted/belltrove/BelltroveViews.h"
#include "hosting/HostedRegistration.h"
#include "hosting/ModuleBoundView.h"
#include "hosting/PatchPlacer.h"

namespace brvl_belltrove
{
// Offers the Belltrove processor to the host in two forms: a hosted plugin with its own card, and
// a bank module that wraps an instance of the same processor. The bank's buttons, sample calls and
// card view reach that instance through getBelltrove, which can return null. Two free functions
// convert between the wavetable and a plain audio buffer, and both the bank and the sample
// exchange use them. The importer turns a hosted instance into a bank module by copying
// parameters, then state, then samples. The macros at the end register these pieces.
const brimvale::plugins::HostedPluginInfo& belltroveHostedInfo()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and a registration can call this early. Each call of the factory gives a new
    // processor as a raw pointer, which the caller has to take over.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "belltrove", [] { return (juce::AudioProcessor*) new BelltroveAudioProcessor(); });
    return info;
}

namespace
{
// Adds nothing to its base but a distinct type, which the card registration at the end needs.
struct BelltroveGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit BelltroveGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

using BellBankCardView = brimvale::plugins::ModuleBoundView<BellBankView>;

// Ties a control's visibility to ADSR being On. Attack is not wrapped with it below, so it stays
// in view when the envelope is off.
ParamInfo shownWithEnvelope (ParamInfo p)
{
    p.showWhen ("adsrEnabled", 1.0f);
    return p;
}

// The file name of a saved path, whichever system wrote it.
juce::String nameFromPath (const juce::String& path)
{
    if (path.isEmpty())
        return "Wavetable";
    // Searching for both separators lets a path saved on Windows be cut on a Mac and the reverse:
    // "tables\saw.wav" gives "saw.wav". With no separator both searches return -1, so the cut
    // starts at 0 and the whole text is kept.
    const int cut = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return path.substring (cut + 1);
}
} // namespace

// Parameter ids here are matched as text elsewhere: "adsrEnabled" in shownWithEnvelope and the
// button ids in buttonPressed. Renaming one means changing both places.
ModuleInfo belltroveBankModuleInfo()
{
    const auto record = brimvale::plugins::makeHostedPluginInfo ("belltrove");
    ModuleInfo info;
    // The importer asks the placer for this same id, so the two must change together.
    info.id = "plugin.belltrove.bank";
    info.name = brimvale::plugins::pluginPartDisplayName ("belltrove", "Bell Bank");
    info.description
        = "Belltrove whole: bell filters on every harmonic of the played note (Root follows the keys and holds the last "
          "one; Glide slides between them with one voice). Polyphony lets extra notes add stacks of their own, shaped "
          "by the envelope when ADSR is on. Low Pass tilts the bells down the series, Amount sets how many there are. "
          "Drag the bars to set each bell's level and tuning, or load a wavetable and scan it with Position.";
    info.category = filters;
    info.sortOrder = 400;
    info.colour = record.colour;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    // Limits a parameter to whole numbers, for the two that are counts: Amount and Polyphony.
    auto stepped = [] (ParamInfo p) {
        p.interval = 1.0f;
        return p;
    };
    info.params = {
        ParamInfo ("root", "Root", 20.0f, 2000.0f, 110.0f, 0, "Hz", true),
        ParamInfo ("level", "Level", -24.0f, 48.0f, 12.0f, 0, "dB"),
        ParamInfo ("lowpass", "Low Pass", 0.2f, 1.0f, 0.2f, 0),
        ParamInfo ("q", "Q", 10.0f, 50.0f, 20.0f, 0, {}, true),
        stepped (ParamInfo ("amount", "Amount", 1.0f, 128.0f, 64.0f, 0)),
        ParamInfo ("glide", "Glide", 0.0f, 2.0f, 0.0f, 0, "s"),
        stepped (ParamInfo ("polyphony", "Polyphony", 1.0f, 12.0f, 12.0f, 0)),
        ParamInfo::makeChoice ("adsrEnabled", "ADSR", { "Off", "On" }, 0, 1, 2),
        ParamInfo ("attack", "Attack", 0.0f, 2.0f, 0.03f, 1, "s"),
        shownWithEnvelope (ParamInfo ("decay", "Decay", 0.0f, 2.0f, 0.1f, 1, "s")),
        shownWithEnvelope (ParamInfo ("sustain", "Sustain", 0.0f, 1.0f, 1.0f, 1)),
        shownWithEnvelope (ParamInfo ("release", "Release", 0.0f, 3.0f, 0.2f, 1, "s")),
        ParamInfo ("wavetablePosition", "Position", 0.0f, 1.0f, 0.0f, 1),
        ParamInfo::makeChoice ("wavetableMode", "Wavetable To", { "Volume", "Filter Position", "Both" }, 0, 1, 2),
        ParamInfo::makeButton ("loadWavetable", "Load Wavetable", 2, 2),
        ParamInfo::makeButton ("square", "Square Wave", 2, 2),
        ParamInfo::makeButton ("resetFreq", "Reset Freq", 2, 2),
        ParamInfo::makeButton ("beam", "Beam", 3, 1),
        ParamInfo::makeButton ("bell", "Bell", 3, 1),
        ParamInfo::makeButton ("plate", "Plate", 3, 1),
        ParamInfo::makeButton ("vibraphone", "Vibes", 3, 1),
        ParamInfo::makeButton ("marimba", "Marimba", 3, 1),
    };
    // A button sets off an action in buttonPressed rather than holding a level that a cable could
    // move, so it is kept out of modulation.
    for (auto& p : info.params)
        if (p.type == ParamInfo::button)
            p.modulatable = false;
    return info;
}

//==============================================================================
BelltroveBankModule::BelltroveBankModule() : InstanceModule ("belltrove") {}

// Lets go of the file dialog while the rest of the module is still whole, before its other members
// and bases are destroyed.
BelltroveBankModule::~BelltroveBankModule() { wavetableChooser.reset(); }

// Null both when there is no processor and when it is of another type, so each caller has to test
// the result.
BelltroveAudioProcessor* BelltroveBankModule::getBelltrove() const noexcept
{
    return dynamic_cast<BelltroveAudioProcessor*> (processor.get());
}

// The tree belongs to the processor, so the pointer is good only as long as that instance lives.
juce::AudioProcessorValueTreeState* BelltroveBankModule::parameterTree() const
{
    auto* belltrove = getBelltrove();
    return belltrove != nullptr ? &belltrove->apvts : nullptr;
}

bool BelltroveBankModule::hasEmbeddedSample() const
{
    auto* b = getBelltrove();
    return b != nullptr && b->getWavetableFrameCount() > 0;
}

std::shared_ptr<juce::AudioBuffer<float>> BelltroveBankModule::getEmbeddedSample (double* rate) const
{
    auto* b = getBelltrove();
    if (b == nullptr)
        return nullptr;
    // The caller may pass a null rate, so a local takes the value. The caller's variable is
    // written only when a sample is returned, and is otherwise left as it was.
    double r = 44100.0;
    auto sample = getBelltroveWavetableSample (*b, r);
    if (sample != nullptr && rate != nullptr)
        *rate = r;
    return sample;
}

void BelltroveBankModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    if (auto* b = getBelltrove())
        setBelltroveWavetableSample (*b, std::move (sample), rate);
}

void BelltroveBankModule::buttonPressed (const juce::String& paramId)
{
    auto* b = getBelltrove();
    if (b == nullptr)
        return;
    // The position in this list is the number handed to applyAcousticShape, so "plate" sends 2.
    // Reordering the names would change which shape each button applies.
    const juce::StringArray shapes { "beam", "bell", "plate", "vibraphone", "marimba" };
    // This button toggles: a second press turns the square wave off again.
    if (paramId == "square")
        b->setSquareWave (! b->isSquareWave());
    else if (paramId == "resetFreq")
        b->resetBellFrequencies();
    else if (shapes.contains (paramId))
        b->applyAcousticShape (shapes.indexOf (paramId));
    else if (paramId == "loadWavetable")
    {
        // The dialog answers after this method has returned, and the module may be deleted by
        // then. The weak reference turns null in that case, where a captured this would dangle.
        // The chooser itself is a member because destroying it would end the dialog.
        juce::WeakReference<SynthModule> self (this);
        wavetableChooser = std::make_unique<juce::FileChooser> ("Import a wavetable (2048-sample frames)", juce::File(),
                                                                "*.wav", true);
        wavetableChooser->launchAsync (
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
            [self] (const juce::FileChooser& chooser) {
                auto* module = dynamic_cast<BelltroveBankModule*> (self.get());
                const auto file = chooser.getResult();
                // A cancelled dialog gives an empty file, which stops here. The processor is
                // looked up again because it may have changed while the dialog was open.
                if (module == nullptr || module->getBelltrove() == nullptr || file.getFullPathName().isEmpty()
                    || ! file.existsAsFile())
                    return;
                // A file that does not read leaves the bells as they are.
                module->getBelltrove()->loadWavetableFile (file, true);
            });
    }
}

std::unique_ptr<juce::Component> BelltroveBankModule::createExtraContentComponent()
{
    // The view is given references to this module and its processor, so without a processor there
    // is nothing to show and the card gets no extra content.
    if (auto* b = getBelltrove())
        return std::make_unique<BellBankCardView> (*this, *b);
    return nullptr;
}

//==============================================================================
std::shared_ptr<juce::AudioBuffer<float>> getBelltroveWavetableSample (juce::AudioProcessor& processor, double& rate)
{
    // The exchange passes a general AudioProcessor, so the type is checked here. On either null
    // return the rate is left untouched.
    auto* b = dynamic_cast<BelltroveAudioProcessor*> (&processor);
    if (b == nullptr)
        return nullptr;
    const auto table = b->getWavetable();
    if (table == nullptr || table->frameCount < 1)
        return nullptr;
    // The table is copied into a new one-channel buffer, so the caller can keep or edit it without
    // touching the samples the processor holds.
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, (int) table->samples.size());
    buffer->copyFrom (0, 0, table->samples.data(), (int) table->samples.size());
    // A nominal rate: the setter below ignores the one it is given, so a table goes out and comes
    // back sample for sample, without resampling.
    rate = 44100.0;
    return buffer;
}

void setBelltroveWavetableSample (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer,
                                  double)
{
    auto* b = dynamic_cast<BelltroveAudioProcessor*> (&processor);
    // An absent or empty buffer leaves the present wavetable in place, so this function cannot be
    // used to clear it.
    if (b == nullptr || buffer == nullptr || buffer->getNumChannels() < 1 || buffer->getNumSamples() < 1)
        return;
    // A buffer carries no file name, so the path already held is kept and the shown name is taken
    // from it, or "Wavetable" when there is none. Only the first channel is read; a stereo buffer
    // loses its second.
    const auto path = b->getWavetableFilePath();
    b->setWavetableData (buffer->getReadPointer (0), buffer->getNumSamples(), nameFromPath (path), path, false);
}

brimvale::plugins::SampleExchange makeBelltroveSampleExchange()
{
    brimvale::plugins::SampleExchange exchange;
    // The getter is wrapped because the exchange hands out a buffer of const samples, while the
    // function returns a writable one. The setter is assigned as it is.
    exchange.get = [] (juce::AudioProcessor& p, double& rate) -> std::shared_ptr<const juce::AudioBuffer<float>> {
        return getBelltroveWavetableSample (p, rate);
    };
    exchange.set = setBelltroveWavetableSample;
    return exchange;
}

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                             juce::AudioProcessor& hosted, juce::Point<int> origin)
{
    // Lives until the function returns, so placing the module and filling it fall within one
    // batch.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int id = placer.add ("plugin.belltrove.bank", 0, 0);
    brimvale::plugins::PatchPorts ports;
    ports.name = "Belltrove";
    // A negative id means the module was not placed. The ports still carry that id as their audio
    // output, so a caller has to check it before wiring.
    if (id < 0)
    {
        ports.audioOuts.push_back ({ id, "audioOut" });
        return ports;
    }
    placer.copyParamsFromPlugin (id, hosted);
    if (auto* module = dynamic_cast<BelltroveBankModule*> (placer.getModule (id)))
    {
        // The state goes in before the samples because setBelltroveWavetableSample names the table
        // from the path the target already holds. Adopting the state afterwards could also replace
        // the samples just copied.
        brimvale::plugins::adoptPluginState (*module, hosted);
        double rate = 44100.0;
        // The samples come across even when the file they came from is gone.
        if (auto sample = getBelltroveWavetableSample (hosted, rate))
            if (auto* target = module->getBelltrove())
                setBelltroveWavetableSample (*target, std::move (sample), rate);
    }
    ports.audioIns.push_back ({ id, "audioIn" });
    ports.midiIns.push_back ({ id, "midiIn" });
    ports.audioOuts.push_back ({ id, "audioOut" });
    return ports;
}
} // namespace brvl_belltrove

// The text "belltrove" ties these registrations to belltroveHostedInfo and to the name the bank
// module gives its base, so it has to be the same in all of them.
BRIMVALE_REGISTER_SAMPLE_EXCHANGE ("belltrove", brvl_belltrove::makeBelltroveSampleExchange())
BRIMVALE_REGISTER_HOSTED_IMPORTER ("belltrove", {}, brvl_belltrove::buildModulesFromHostedInstance)
BRIMVALE_REGISTER_HOSTED_PROCESSOR ("belltrove", brvl_belltrove::belltroveHostedInfo().createProcessor)

namespace
{
using brvl_belltrove::BelltroveBankModule;
using brvl_belltrove::BelltroveGuiModule;
using brvl_belltrove::belltroveBankModuleInfo;
using brvl_belltrove::belltroveHostedInfo;
} // namespace

// The macros are given plain names, which the using declarations above bring out of the plugin's
// own namespace.
BRIMVALE_REGISTER_MODULE (BelltroveBankModule, belltroveBankModuleInfo)
BRIMVALE_REGISTER_HOSTED_CARD (BelltroveGuiModule, belltroveHostedInfo)
