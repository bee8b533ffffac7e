/*
 * Runs the plug-in around two interchangeable engines: it builds the parameters, prepares both
 * engines, and renders each block with the one "EngineMode" selects before the master gain is
 * applied. prepareToPlay must come before processBlock, since it binds the engines to the live
 * parameter values and sets the length of the gain ramp. The audio thread shares trimDb and the
 * raw parameter values as atomics, while pathLock covers the two path strings. Loading requested
 * wavetables and setting the volume after an engine switch are left to a 50 ms timer.
 */
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/editor/WavelornEditor.h"

#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/ModuleFactory.h"
#include "hosted/wavelorn/model/ValueTexts.h"

namespace brvl_wavelorn::wavelorn
{

// Counts every parameter change (from any thread) so the saved state is
// rebuilt only when it would differ.
struct WavelornProcessor::ParameterWatch : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWatch (WavelornProcessor& p) : owner (p)
    {
        // Registers on the parameters that exist at this moment, so the watch has to be made after
        // the layout is in place and destroyed before the parameters are.
        for (auto* parameter : owner.getParameters())
            parameter->addListener (this);
    }
    ~ParameterWatch() override
    {
        for (auto* parameter : owner.getParameters())
            parameter->removeListener (this);
    }
    void parameterValueChanged (int, float) override { owner.touchState(); }
    void parameterGestureChanged (int, bool) override {}

    WavelornProcessor& owner;
};

juce::AudioProcessorValueTreeState::ParameterLayout
    WavelornProcessor::createParameterLayout (const std::atomic<bool>* engineFlag)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addPatchParameters (layout, engineFlag);
    // The order of the names is relied on: isOriginalEngine takes a raw value above 0.5, the
    // second choice, as Original.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "EngineMode", 1 }, "Engine",
                                                              juce::StringArray { "Native", "Original" }, 0));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "MasterVolume", 1 }, "Master Volume", juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f),
        0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (
            [] (float v, int) { return masterVolumeText (v); })));
    return layout;
}

juce::String WavelornProcessor::masterVolumeText (float db)
{
    // Without this, a value such as -0.04 could show a minus sign before a zero; it reads "0.0
    // dB", while 3 reads "+3.0 dB".
    const float shown = std::abs (db) < 0.05f ? 0.0f : db;
    return (db > 0.04f ? "+" : "") + juce::String (shown, 1) + " dB";
}

juce::File WavelornProcessor::getDefaultWaveFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Wavelorn")
        .getChildFile ("Waves");
}

WavelornProcessor::WavelornProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output 2", juce::AudioChannelSet::stereo(), false)),
      parameters (*this, nullptr, "Wavelorn", createParameterLayout (&originalInUse)),
      noteLayers (parameters, nativeEngine)
{
    (void) linkAllModuleTypes();
    engineModeValue = parameters.getRawParameterValue ("EngineMode");
    masterVolumeValue = parameters.getRawParameterValue ("MasterVolume");
    // Starts at the present mode so the first tick sees no switch and leaves the master volume as
    // it is.
    timerEngineMode.store (engineModeValue != nullptr && engineModeValue->load() > 0.5f ? 1 : 0);
    noteLayers.setOriginalEngine (originalEngine);
    noteLayers.onPublished = [this] { touchState(); };
    if (auto* store = originalEngine.getWaveStore())
    {
        // The callback already in place is kept and called first, since the assignment below
        // replaces it.
        auto previous = store->onTablesChanged;
        store->onTablesChanged = [this, previous] {
            if (previous)
                previous();
            touchState();
        };
    }
    parameterWatch = std::make_unique<ParameterWatch> (*this);
    startTimer (50);
    if (const auto folder = getDefaultWaveFolder(); folder.isDirectory())
        loadSampledWaveforms (folder);
}

WavelornProcessor::~WavelornProcessor()
{
    // The timer goes first because its callback uses the engine and the parameters; the watch then
    // detaches while the parameters it listens to still exist.
    stopTimer();
    parameterWatch.reset();
}

bool WavelornProcessor::isOriginalEngine() const noexcept
{
    return engineModeValue != nullptr && engineModeValue->load() > 0.5f;
}

int WavelornProcessor::getParameterAsInt (const juce::String& id) const
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return 0;
    const auto& range = parameter->getNormalisableRange();
    // The stored value is normalised, so it is mapped to the range and snapped: 0.5 in a range of
    // 0 to 127 in whole steps is 63.5 and comes back as 64.
    return juce::roundToInt (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()))));
}

void WavelornProcessor::setMasterVolumeDb (float db)
{
    auto* parameter = parameters.getParameter ("MasterVolume");
    if (parameter == nullptr || ! std::isfinite (db))
        return;
    // Rounded to the parameter's 0.1 dB steps, then clamped: 12.34 becomes 12.3, and 30 becomes
    // 24.
    const float snapped = juce::jlimit (-24.0f, 24.0f, std::round (db * 10.0f) / 10.0f);
    parameter->setValueNotifyingHost (parameter->getNormalisableRange().convertTo0to1 (snapped));
}

void WavelornProcessor::setTrimDb (float db)
{
    // The trim is not a parameter, so the watch does not see it and touchState has to be called
    // here.
    trimDb.store (std::isfinite (db) ? db : 0.0f);
    touchState();
}

bool WavelornProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty() || layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    if (layouts.outputBuses.size() > 1)
    {
        const auto second = layouts.getChannelSet (false, 1);
        if (! second.isDisabled() && second != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

void WavelornProcessor::prepareToPlay (double rate, int)
{
    sampleRate = rate;
    // Both engines are made ready, whichever is in use, so a switch in processBlock needs no
    // preparation on the audio thread.
    auto liveValue = [this] (const juce::String& id) { return parameters.getRawParameterValue (id); };
    nativeEngine.bindPatchParameters (liveValue);
    nativeEngine.prepare (rate);
    originalEngine.bindPatchParameters (liveValue);
    originalEngine.prepare (rate);
    // The ramp lasts 30 ms, 1440 samples at 48 kHz. Setting current equal to target keeps the
    // first block from fading in.
    masterGain.stepsToTarget = (int) std::floor (rate * 0.03);
    masterGain.current = masterGain.target = currentGainTarget();
    masterGain.countdown = 0;
    masterGain.step = 0.0f;
}

float WavelornProcessor::currentGainTarget() const noexcept
{
    // Trim and master volume add up in decibels, so -6 and +6 give a gain of 1.
    const float db = trimDb.load() + (masterVolumeValue != nullptr ? masterVolumeValue->load() : 0.0f);
    // A trim past any float gain (some 770 dB, only a damaged file holds
    // one) silences rather than sending infinities on.
    const float gain = db > -100.0f && std::isfinite (db) ? std::pow (10.0f, db * 0.05f) : 0.0f;
    return std::isfinite (gain) ? gain : 0.0f;
}

void WavelornProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    // Adds notes played on the on-screen keyboard to the block's MIDI, so it has to run before the
    // engine renders.
    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
    // The host's tempo is not handed on: the engines' clock is the patch's own
    // "ClockTempo".

    const int mode = isOriginalEngine() ? 1 : 0;
    if (writesSharedEngineFlag)
        originalEngineActive().store (mode == 1);
    originalInUse.store (mode == 1);
    Engine& engine = mode == 1 ? (Engine&) originalEngine : (Engine&) nativeEngine;
    // Runs only in the first block after a switch. The notes are ended directly, not by request as
    // in the import code, because this already is the audio thread.
    if (mode != renderedEngine)
    {
        if (renderedEngine == 0)
            nativeEngine.allNotesOff();
        else if (renderedEngine == 1)
            originalEngine.allNotesOff();
        // An engine used again starts silent: the tails its voices and its
        // delay and reverb had when it was left would otherwise resume.
        if (engineRendered[mode])
        {
            engine.resetVoices();
            engine.resetEffectLines();
        }
        renderedEngine = mode;
        engineRendered[mode] = true;
    }

    float* second[2] = {};
    float* const* secondOutput = nullptr;
    // The main output is stereo, so channels 2 and 3 belong to the second bus. Without that bus
    // the engine gets a null pointer.
    if (getBusCount (false) >= 2 && getBus (false, 1)->isEnabled() && buffer.getNumChannels() >= 4)
    {
        second[0] = buffer.getWritePointer (2);
        second[1] = buffer.getWritePointer (3);
        secondOutput = second;
    }
    engine.renderBlock (buffer, midi, secondOutput);
    if (applyMasterVolume)
        applyMasterGain (buffer);
}

void WavelornProcessor::applyMasterGain (juce::AudioBuffer<float>& buffer) noexcept
{
    auto& g = masterGain;
    const float gain = currentGainTarget();
    if (gain != g.target)
    {
        if (g.stepsToTarget <= 0)
            g.current = g.target = gain;
        else
        {
            // A target that moves during a ramp starts a full new one from the gain reached so
            // far, which avoids a jump. Going from 1 to 2 over 1440 samples, a first block of 480
            // ends near 1.333.
            g.target = gain;
            g.countdown = g.stepsToTarget;
            g.step = (g.target - g.current) / (float) g.countdown;
        }
    }
    int outputs = 0;
    for (int b = 0; b < getBusCount (false); ++b)
        if (getBus (false, b)->isEnabled())
            outputs += getBus (false, b)->getNumberOfChannels();
    // The buffer can hold more channels than the enabled outputs use, as when inputs outnumber
    // them; the rest stay untouched.
    const int n = std::min (outputs, buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();
    if (g.countdown > 0)
    {
        // Each block of the ramp runs from where the gain stood to where it
        // stands at the block's end; the block that ends the countdown ends
        // on the target.
        const float start = g.current;
        if (numSamples >= g.countdown)
        {
            g.current = g.target;
            g.countdown = 0;
        }
        else
        {
            g.current += g.step * (float) numSamples;
            g.countdown -= numSamples;
        }
        for (int c = 0; c < n; ++c)
            buffer.applyGainRamp (c, 0, numSamples, start, g.current);
    }
    else if (g.target != 1.0f)
        for (int c = 0; c < n; ++c)
            buffer.applyGain (c, 0, numSamples, g.target);
}

void WavelornProcessor::timerCallback()
{
    if (auto* store = originalEngine.getWaveStore())
        store->loadRequestedWavetables();
    const int mode = isOriginalEngine() ? 1 : 0;
    // exchange hands back the last mode seen, so the volume is set once per noticed switch: to 12
    // dB for Original and 0 dB for Native, replacing whatever stood there.
    if (timerEngineMode.exchange (mode) != mode)
        setMasterVolumeDb (mode == 1 ? 12.0f : 0.0f);
}

void WavelornProcessor::waitForWaveTables() { wavebuilding::waitUntilIdle(); }

juce::String WavelornProcessor::waitUntilReadyForOfflineRender (Clock::time_point giveUpAt)
{
    // An empty text means ready; otherwise the text gives the reason.
    return wavebuilding::waitUntilIdle (giveUpAt) ? juce::String() : juce::String ("its wave tables were not built");
}

juce::String WavelornProcessor::getImportedBankPath() const
{
    const juce::ScopedLock sl (pathLock);
    return importedBankPath;
}

juce::String WavelornProcessor::getSampledWaveFolder() const
{
    const juce::ScopedLock sl (pathLock);
    return sampledWaveFolder;
}

bool WavelornProcessor::exchangeEngineTextFlag (bool original) noexcept
{
    if (writesSharedEngineFlag)
        originalEngineActive().store (original);
    // Returns this instance's earlier flag, so a caller can put it back; the shared flag's old
    // value is not returned.
    return originalInUse.exchange (original);
}

void WavelornProcessor::setCustomWaves (const std::array<CustomWave, 3>& waves)
{
    if (auto* store = originalEngine.getWaveStore())
        store->setCustomWaves (waves);
    touchState();
}

} // namespace brvl_wavelorn::wavelorn

namespace brvl_wavelorn::wavelorn
{
// The caller takes ownership of the new editor, as JUCE expects of createEditor.
juce::AudioProcessorEditor* WavelornProcessor::createEditor() { return new WavelornEditor (*this); }
} // namespace brvl_wavelorn::wavelorn
