// Grovelet's registrations: the processor, the hosted card, its sample
// exchange and importer, and the field card that runs a private Grovelet
// behind ordinary knobs and cables.

#include "hosted/grovelet/GroveletField.h"

#include "engine/ModuleRegistry.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_grovelet
{
const brimvale::plugins::HostedPluginInfo& getGroveletPluginInfo()
{
    // Built on the first call and kept for the life of the program, so the registrations at the
    // end can ask for it at any point during start-up and the returned reference stays valid. The
    // cast gives the lambda the base class pointer as its return type.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "grovelet", [] { return (juce::AudioProcessor*) new GroveletAudioProcessor(); });
    return info;
}

namespace
{
// Adds nothing to its base. It gives the hosted card a type of its own to register.
struct GroveletGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit GroveletGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

juce::StringArray makeTempoLockChoices()
{
    // An entry's index is also its number of eighths: 0 is Off and 3 is "3/8". beforeBlock() and
    // explodeGrovelet() pass the index on as a step count, so entries may not be reordered.
    juce::StringArray choices ("Off");
    for (int n = 1; n <= 8; ++n)
        choices.add (juce::String (n) + "/8");
    return choices;
}

ParamInfo continuous (const char* id, const char* name, float min, float max, float def, int group,
                      const char* unit = "", bool logarithmic = false)
{
    return ParamInfo (id, name, min, max, def, group, unit, logarithmic, 0.0f);
}

// Repaints when the pool's count changed; checked four times a second. It
// reads the pool through its module, which may go before the view does.
class PoolView : public juce::Component, private juce::Timer
{
public:
    explicit PoolView (GroveletModule& m) : module (&m) { startTimer (250); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xbfffffffu));
        g.setFont (13.0f);
        // The count is stored as it is drawn, so the timer compares against what is really on
        // screen.
        g.drawText (poolViewText (shown = count()), getLocalBounds(), juce::Justification::centred, true);
    }

private:
    int count() const
    {
        // A module that has gone, or one without its processor, counts as an empty pool, so the
        // view falls back to the hint text and no pointer is followed.
        auto* m = dynamic_cast<GroveletModule*> (module.get());
        auto* grovelet = m != nullptr ? m->getGrovelet() : nullptr;
        return grovelet != nullptr ? grovelet->getSampleCount() : 0;
    }

    void timerCallback() override
    {
        if (count() != shown)
            repaint();
    }

    juce::WeakReference<brimvale::SynthModule> module;
    // No count is ever -1, so the first timer tick asks for a repaint if nothing has been painted
    // yet.
    int shown = -1;
};
} // namespace

juce::String poolViewText (int count)
{
    // Zero gives the hint, 1 gives "1 sample in the field" and 2 gives "2 samples in the field".
    if (count <= 0)
        return "No samples - Load Samples to fill the field";
    return juce::String (count) + (count == 1 ? " sample" : " samples") + " in the field";
}

ModuleInfo makeGroveletFieldInfo()
{
    auto info = brimvale::plugins::kit::makeSampleCardInfo (
        "grovelet", "field", "Field",
        "Grovelet whole: Load Samples (as many as you like, up to 128) and every key you hold plays one picked at "
        "random, then the next, with random pan, rate (up to +-2 octaves) and level on each. Skip rests instead of "
        "playing; Time cuts each sample short (or locks it to eighths of the tempo); the echo catches a share of "
        "them (Echo Chance). The pool is saved with the patch.");

    const auto locks = makeTempoLockChoices();
    auto lockChoice = [&] (const char* id, const char* name, int group) {
        // Locks start at Off, entry 0, and are closed to modulation, so they change only as
        // settings.
        auto p = ParamInfo::makeChoice (id, name, locks, 0, group, 2);
        p.modulatable = false;
        return p;
    };
    // Apart from the two buttons and the two locks, the ids are the same eleven that the plugin's
    // own panel uses, because hostedParamId() passes them through unchanged. Only the display
    // names differ: delayVol is shown as Feedback and delayProb as Echo Chance. Renaming an id
    // here would cut that knob off from its parameter.
    info.params = {
        ParamInfo::makeButton ("load", "Load Samples", 0, 2),
        ParamInfo::makeButton ("clear", "Clear", 0, 1),
        continuous ("pan", "Pan", -1.0f, 1.0f, 0.0f, 1),
        continuous ("rate", "Rate", 0.25f, 4.0f, 1.0f, 1, "x", true),
        continuous ("vol", "Volume", 0.0f, 2.0f, 1.0f, 1),
        continuous ("skip", "Skip", 0.0f, 1.0f, 0.0f, 1),
        continuous ("time", "Time", 0.1f, 10.0f, 10.0f, 1, "s", true),
        lockChoice ("timeLock", "Time Lock", 1),
        continuous ("panRnd", "Pan Rnd", 0.0f, 1.0f, 0.0f, 2),
        continuous ("rateRnd", "Rate Rnd", 0.0f, 1.0f, 0.0f, 2),
        continuous ("volRnd", "Vol Rnd", 0.0f, 1.0f, 0.0f, 2),
        continuous ("delayTime", "Echo Time", 0.1f, 10.0f, 0.5f, 3, "s", true),
        lockChoice ("delayLock", "Echo Lock", 3),
        continuous ("delayVol", "Feedback", 0.0f, 1.0f, 0.5f, 3),
        continuous ("delayProb", "Echo Chance", 0.0f, 1.0f, 0.0f, 3),
    };
    return info;
}

//==============================================================================
GroveletModule::GroveletModule() : SampleCardModule ("grovelet") {}

GroveletAudioProcessor* GroveletModule::getGrovelet() const noexcept
{
    // Null when there is no processor or it is of another type, which is why callers test the
    // result before they use it.
    return dynamic_cast<GroveletAudioProcessor*> (processor.get());
}

juce::AudioProcessorValueTreeState* GroveletModule::parameterTree() const
{
    auto* grovelet = getGrovelet();
    return grovelet != nullptr ? &grovelet->getValueTreeState() : nullptr;
}

void GroveletModule::prepare (double newSampleRate)
{
    // Looked up once here so that beforeBlock() need not search by name for every block. A lookup
    // that gives a negative index makes beforeBlock() do nothing.
    timeLockIndex = findParamIndex ("timeLock");
    delayLockIndex = findParamIndex ("delayLock");
    InstanceModule::prepare (newSampleRate);
}

juce::String GroveletModule::hostedParamId (const ParamInfo& param) const
{
    // The locks are not parameters of the hosted processor but plain settings on it, so they get
    // no id here and beforeBlock() carries them over.
    return param.id == "timeLock" || param.id == "delayLock" ? juce::String() : param.id;
}

void GroveletModule::beforeBlock()
{
    auto* g = getGrovelet();
    // Both indices are checked together, so either both locks are passed on or neither is. A lock
    // value of 2.5 becomes 3 steps.
    if (g == nullptr || timeLockIndex < 0 || delayLockIndex < 0)
        return;
    // Nearest whole step, halves away from zero.
    g->setTempoLockSteps ((int) std::lround (getParamValue (timeLockIndex)));
    g->setDelayTempoLockSteps ((int) std::lround (getParamValue (delayLockIndex)));
}

void GroveletModule::buttonPressed (const juce::String& paramId)
{
    if (getGrovelet() == nullptr)
        return;
    if (paramId == "clear")
    {
        getGrovelet()->clearSamples();
        return;
    }
    if (paramId != "load")
        return;
    // The callback captures nothing and works on the card it is handed, because it runs only after
    // the user has chosen files. The cast back is sound since only this class passes this
    // callback.
    chooseAudioFiles ("Load samples into the field", true,
                      [] (SampleCardModule& card, const juce::Array<juce::File>& files) {
                          juce::StringArray paths;
                          for (const auto& file : files)
                              paths.add (file.getFullPathName());
                          auto* grovelet = static_cast<GroveletModule&> (card).getGrovelet();
                          grovelet->loadSamples (paths);
                          if (const int left = grovelet->getSamplesLeftOutByLastLoad(); left > 0)
                              juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                                      "Load samples into the field",
                                                                      GroveletAudioProcessor::poolFullText (left));
                      },
                      samplePatterns);
}

std::unique_ptr<juce::Component> GroveletModule::createExtraContentComponent()
{
    // Without a processor there is no pool to show, so the card gets no extra view.
    if (getGrovelet() != nullptr)
        return std::make_unique<PoolView> (*this);
    return nullptr;
}

//==============================================================================
brimvale::plugins::PatchPorts explodeGrovelet (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                               juce::Point<int> origin)
{
    // Lives until the function returns, so it spans every edit made below.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    // The casts below expect this id to create a GroveletModule, so it has to match the card that
    // makeGroveletFieldInfo() describes.
    const int id = placer.add ("plugin.grovelet.field", 0, 0);
    placer.copyParamsFromPlugin (id, hosted);
    auto* source = dynamic_cast<GroveletAudioProcessor*> (&hosted);
    if (source != nullptr)
    {
        // The locks are not among the hosted parameters, so the copy above does not bring them and
        // they are set by hand. The step count doubles as the choice index.
        placer.setParam (id, "timeLock", (float) source->getTempoLockSteps());
        placer.setParam (id, "delayLock", (float) source->getDelayTempoLockSteps());
    }
    if (auto* module = dynamic_cast<GroveletModule*> (placer.getModule (id)))
    {
        // The samples are handed over after the general state, so nothing in that call can replace
        // them. They travel as one concatenated block, and when the source has none to give, the
        // restore is skipped.
        brimvale::plugins::adoptPluginState (*module, hosted);
        if (source != nullptr)
            if (auto all = source->getConcatenatedSamples())
                if (auto* g = module->getGrovelet())
                    g->restoreFromConcatenated (*all);
    }
    return brimvale::plugins::kit::singleCardPorts ("Grovelet", id);
}

// The "grovelet" key here is the same one given to makeHostedPluginInfo, makeSampleCardInfo and
// the module's constructor, so a rename has to reach all of them.
BRIMVALE_REGISTER_HOSTED_PROCESSOR ("grovelet", getGroveletPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_CARD (GroveletGuiModule, getGroveletPluginInfo)
BRIMVALE_REGISTER_SAMPLE_EXCHANGE ("grovelet",
                                   (brimvale::plugins::SampleExchange { getGroveletSamples, setGroveletSamples }))
BRIMVALE_REGISTER_HOSTED_IMPORTER ("grovelet", loadGroveletFile, explodeGrovelet)
BRIMVALE_REGISTER_MODULE (GroveletModule, makeGroveletFieldInfo)

} // namespace brvl_grovelet
