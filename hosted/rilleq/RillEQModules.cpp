/*
 * Splits the equaliser into two patch modules, a stereo bell filter and a looping 0..1 curve
 * source, and rebuilds a hosted instance out of them. Both process methods handle one frame per
 * call, but the bell redesigns its filter only on every 32nd. A curve module plays its drawing or
 * a loaded wavetable, chosen by an atomic flag that buttons, file loading and state restoring set.
 * The rebuild reads the plugin's saved state, chains one bell per band in series and adds a curve
 * module where a curve is in use.
 */
#include "hosted/rilleq/RillEQModules.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "engine/XmlAttributes.h"
#include "hosted/rilleq/RillEQProcessor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_rilleq
{
namespace
{
constexpr const char* pluginId = "rilleq";
// The Frame knob's last place: later frames of a longer table are not
// reached from the card (the processor's own frame index reaches them all).
constexpr float maxFrame = 255.0f;

// Builds the fields both modules share. The id must match what buildModulesFromHostedInstance asks
// the placer for: part "bell" gives "plugin.rilleq.bell".
ModuleInfo makePartInfo (const juce::String& part, const juce::String& partName, int category, int order)
{
    ModuleInfo info;
    info.id = "plugin.rilleq." + part;
    info.name = brimvale::plugins::pluginPartDisplayName (pluginId, partName);
    info.category = category;
    info.sortOrder = order;
    info.colour = brimvale::plugins::makeHostedPluginInfo (pluginId).colour;
    return info;
}

// A NaN fails the comparison and comes out as 0.
float clamp01 (float v) noexcept { return v > 0.0f ? std::min (v, 1.0f) : 0.0f; }
} // namespace

ModuleInfo makeRillBellInfo()
{
    auto info = makePartInfo ("bell", "Bell", 2, 400);
    info.description = "One RillEQ band: a bell filter whose Freq, Gain and Q Curve inputs take RillEQ Rill Curves (or "
                       "anything 0..1). Freq Curve sets the frequency outright (20 Hz - 20 kHz, log), Gain Curve adds "
                       "+-24 dB to Gain, Q Curve multiplies Q by up to 4 either way.";
    // Port order matters: process takes audio from input 0, and update takes the curves from
    // inputs 1, 2 and 3.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("freqCurve", "Freq Curve"),
                   PortInfo::controlIn ("gainCurve", "Gain Curve"), PortInfo::controlIn ("qCurve", "Q Curve"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    // update reads these by position, 0 to 2, so a parameter inserted among them would shift what
    // it reads. The Gain and Q limits are repeated in its clamps.
    info.params = { ParamInfo ("freq", "Freq", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true),
                    ParamInfo ("gain", "Gain", -24.0f, 24.0f, 0.0f, 0, "dB"),
                    ParamInfo ("q", "Q", 0.1f, 10.0f, 0.707f, 0, {}, true) };
    return info;
}

ModuleInfo makeRillCurveInfo()
{
    auto info = makePartInfo ("curve", "Rill Curve", 4, 401);
    info.description = "One of RillEQ's drawn curves: 128 points played round and round over Time (or a synced note "
                       "value), out as 0..1 on Curve Out. Patch it into a RillEQ Bell's Freq, Gain or Q Curve input - "
                       "or into any knob. Load WT plays a 2048-sample wavetable frame instead of the drawing.";
    info.ports = { PortInfo::controlOut ("curveOut", "Curve Out") };
    // Here the ids matter: prepare looks up time, sync, syncdiv and frame by id, and buttonPressed
    // compares the button ids. The defaults 2 s and division 6 are repeated as fallbacks in
    // process.
    info.params = { ParamInfo ("time", "Time", 0.01f, 120.0f, 2.0f, 0, "s", true),
                    ParamInfo::makeChoice ("sync", "Sync", { "Off", "On" }, 0, 0),
                    ParamInfo::makeStepped ("syncdiv", "Sync Div", syncDivisionNames(), 6, 0),
                    ParamInfo::makeButton ("smooth", "Smooth", 1),
                    ParamInfo::makeButton ("flat", "Flat", 1),
                    ParamInfo::makeButton ("loadWT", "Load WT", 1),
                    ParamInfo::makeButton ("drawn", "Drawn", 1),
                    ParamInfo ("frame", "Frame", 0.0f, maxFrame, 0.0f, 1, {}, false, 1.0f) };
    return info;
}

//==============================================================================
void RillEQBellModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    reset();
}

// Clearing primed makes the next update jump to its targets instead of gliding from old values,
// and a countdown of 0 makes the very next process call run that update.
void RillEQBellModule::reset()
{
    left = {};
    right = {};
    for (auto& s : smoothers)
        s.primed = false;
    countdown = 0;
}

// Turns knobs and curve inputs into three targets, glides towards them and designs the filter from
// the glided values. Only the frame current at the call is seen, not the curve movement between
// two updates.
void RillEQBellModule::update (const StereoFrame* in) noexcept
{
    float F = getParamValue (0), G = getParamValue (1), Q = getParamValue (2);
    // A curve input that is not a number counts as not connected this time.
    const auto curveAt = [&] (int port, float& value) {
        if (! inputConnected[port] || ! std::isfinite (in[port].left))
            return false;
        value = clamp01 (in[port].left);
        return true;
    };
    float v = 0.0f;
    // The curve replaces the Freq knob: 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives 20 kHz.
    if (curveAt (1, v))
        F = 20.0f * std::pow (1000.0f, v);
    // curveAt refills v before the expression uses it. 0.5 is neutral and 0.75 gives +12 dB, so a
    // Gain of 18 dB would reach 30 and is held at 24 below.
    const float offset = curveAt (2, v) ? (v - 0.5f) * 2.0f * 24.0f : 0.0f;
    // 0.5 leaves Q as set, 0.75 doubles it and 0 quarters it.
    const float factor = curveAt (3, v) ? std::pow (2.0f, (v - 0.5f) * 4.0f) : 1.0f;
    const float targets[3] = { F, juce::jlimit (-24.0f, 24.0f, G + offset), juce::jlimit (0.1f, 10.0f, Q * factor) };

    // One-pole glide with a 12 ms time constant, worked out for the 32 frames between updates: at
    // 48 kHz a step is 0.667 ms and a about 0.054. If the countdown in process changes, the 32
    // here must follow.
    const float a = 1.0f - std::exp (-(32.0f / (float) sampleRate) / 0.012f);
    for (int k = 0; k < 3; ++k)
    {
        auto& s = smoothers[k];
        // The glide adds to the old value, so a non-finite one would never recover; it is replaced
        // by the target, like the first value after a reset.
        if (! s.primed || ! std::isfinite (s.value))
        {
            s.value = targets[k];
            s.primed = true;
        }
        else
        {
            s.value += (targets[k] - s.value) * a;
        }
    }
    coefficients = designRillBell (sampleRate, smoothers[0].value, smoothers[1].value, smoothers[2].value);
}

void RillEQBellModule::process (const StereoFrame* in, StereoFrame* out)
{
    // The test sees the value before the decrement: after an update sets 31, the next 31 calls
    // skip and the 32nd updates again.
    if (countdown-- <= 0)
    {
        countdown = 31;
        update (in);
    }
    out[0] = { left.processFinite (coefficients, in[0].left), right.processFinite (coefficients, in[0].right) };
}

//==============================================================================
RillEQCurveModule::RillEQCurveModule() = default;

// Looks the indices up once so that process need not search by name; process falls back to a
// default for an index below 0.
void RillEQCurveModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    timeIndex = findParamIndex ("time");
    syncIndex = findParamIndex ("sync");
    syncDivIndex = findParamIndex ("syncdiv");
    frameParamIndex = findParamIndex ("frame");
}

void RillEQCurveModule::reset() { phase = 0.0; }

// The phase moves before it is read, so the first frame after a reset is already one step past 0.
void RillEQCurveModule::process (const StereoFrame*, StereoFrame* out)
{
    const auto param = [this] (int i, float fallback) { return i >= 0 ? getParamValue (i) : fallback; };
    const double period = param (syncIndex, 0.0f) >= 0.5f ? divisionSeconds ((int) param (syncDivIndex, 6.0f), tempo)
                                                         : (double) param (timeIndex, 2.0f);
    // A period of 2 s at 48 kHz adds 1/96000 per frame. A non-finite period counts as 2 s, and the
    // 0.0001 s minimum keeps a zero or negative one from dividing by zero or running backwards.
    phase += 1.0 / (std::max (std::isfinite (period) ? period : 2.0, 0.0001) * sampleRate);
    phase -= std::floor (phase);
    // Without this a single non-finite step, such as a sample rate of 0 gives, would stay in the
    // phase for good.
    if (! std::isfinite (phase))
        phase = 0.0;
    playPosition.store ((float) phase, std::memory_order_relaxed);

    // Negative means that the table gave no value; the drawing is then read below.
    float value = -1.0f;
    if (useWavetable.load (std::memory_order_relaxed))
    {
        // The table pointer is used only between enterBlock and leaveBlock. install and collect
        // are handed the same epoch, so keep table reads inside the pair.
        epoch.enterBlock();
        if (const auto* table = wavetable.read())
        {
            // Whole frames only: 5000 samples in frames of 2048 give 2, and the last 904 are not
            // played.
            const int frames = table->getNumChannels() > 0 ? table->getNumSamples() / frameLength : 0;
            if (frames > 0)
            {
                // Frame 40 with an 8-frame table plays frame 7, the last one.
                const int k = juce::jlimit (0, frames - 1, (int) param (frameParamIndex, 0.0f));
                value = evaluateWavetableFrame (table->getReadPointer (0) + (size_t) k * frameLength, (float) phase);
            }
        }
        epoch.leaveBlock();
    }
    if (value < 0.0f)
        value = curve.sampleAt ((float) phase);
    // Control values travel in left, the side RillEQBellModule::update reads.
    out[0] = { value, 0.0f };
}

void RillEQCurveModule::buttonPressed (const juce::String& id)
{
    // Smooth and Flat change the drawing even while the wavetable plays. Drawn only clears the
    // flag; the table stays loaded.
    if (id == "smooth")
        curve.smooth();
    else if (id == "flat")
        curve.fill (0.5f);
    else if (id == "drawn")
        useWavetable.store (false);
    else if (id == "loadWT")
    {
        chooser = std::make_unique<juce::FileChooser> ("Load a wavetable (N x 2048 samples)", juce::File(), "*.wav");
        // The module may be deleted while the dialog is open; the weak reference then gives null
        // and the callback does nothing.
        juce::WeakReference<SynthModule> weak (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weak] (const juce::FileChooser& fc) {
                                  auto* module = dynamic_cast<RillEQCurveModule*> (weak.get());
                                  const auto file = fc.getResult();
                                  juce::String leftOut;
                                  // A cancelled dialog gives an empty File, which existsAsFile
                                  // turns down.
                                  if (module != nullptr && file.existsAsFile() && module->loadWavetableFile (file, &leftOut)
                                      && leftOut.isNotEmpty())
                                      juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                                              "Load a wavetable", leftOut);
                              });
    }
}

// The display is handed a pointer to curve and a callback holding this, so it must not outlive the
// module.
std::unique_ptr<juce::Component> RillEQCurveModule::createExtraContentComponent()
{
    using brimvale::plugins::CurveDisplay;
    const auto colour = juce::Colour (brimvale::plugins::makeHostedPluginInfo (pluginId).colour).brighter (0.4f);
    std::vector<CurveDisplay::Curve> curves { { &curve, "Curve", colour.getARGB(), 0.5f } };
    return std::make_unique<CurveDisplay> (*this, std::move (curves), [this] { return getPlayPosition(); });
}

// A file that fails to load returns before anything changes, so the table, path and flag stay as
// they were and leftOut is not written. Success also switches playback to the new table.
bool RillEQCurveModule::loadWavetableFile (const juce::File& file, juce::String* leftOut)
{
    WavetableSet set;
    if (! set.loadFromFile (file))
        return false;
    set.noteLeftOut();
    if (leftOut != nullptr)
        *leftOut = set.leftOutText();
    installWavetable (std::make_shared<juce::AudioBuffer<float>> (set.samples), file.getFullPathName());
    return true;
}

void RillEQCurveModule::installWavetable (std::shared_ptr<juce::AudioBuffer<float>> buffer, const juce::String& path)
{
    // Noted before the move, which leaves buffer empty. A null buffer switches playback back to
    // the drawing.
    const bool installed = buffer != nullptr;
    wavetable.install (std::move (buffer), epoch);
    wavetablePath = path;
    useWavetable.store (installed);
}

// The rate is a fixed 48000, which setEmbeddedSample ignores: frames are read by phase, so their
// pitch does not depend on it.
std::shared_ptr<juce::AudioBuffer<float>> RillEQCurveModule::getEmbeddedSample (double* rate) const
{
    if (rate != nullptr)
        *rate = 48000.0;
    // Handed out for saving and undo, which never write into it.
    return std::const_pointer_cast<juce::AudioBuffer<float>> (wavetable.get());
}

void RillEQCurveModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double)
{
    // Taken as it comes: the curve plays the whole frames of its first
    // channel, clamped as it reads them, and the drawing while it holds none.
    installWavetable (std::move (sample), wavetablePath);
    // installWavetable has just raised the flag, so it is set again from the choice
    // restoreExtraState recorded. A patch saved on its drawing stays on it although it holds a
    // table.
    useWavetable.store (wantWavetable && wavetable.get() != nullptr);
}

// Holds the drawing, the flag and the path, but no samples; those are handed out by
// getEmbeddedSample.
juce::String RillEQCurveModule::saveExtraState() const
{
    return curve.toBase64() + "|" + (useWavetable.load() ? "1" : "0") + "|" + wavetablePath;
}

void RillEQCurveModule::restoreExtraState (const juce::String& text)
{
    // The path takes the rest: a file name may hold "|".
    const int first = text.indexOfChar ('|');
    // "AAA|1|/a|b.wav" splits into "AAA", "1" and "/a|b.wav". Text without a bar is all drawing
    // and leaves the wavetable off.
    const int second = first >= 0 ? text.indexOfChar (first + 1, '|') : -1;
    const auto field1 = first >= 0 ? text.substring (0, first) : text;
    const auto field2 = first >= 0 ? (second >= 0 ? text.substring (first + 1, second) : text.substring (first + 1))
                                   : juce::String();
    const auto field3 = second >= 0 ? text.substring (second + 1) : juce::String();

    curve.restoreFromBase64 (field1);
    wantWavetable = first >= 0 && field2 == "1";
    // The file is read only if no table is held, so one already embedded wins. The path is noted
    // before loading, so it is kept for the next save even if the file cannot be loaded.
    if (field3.isNotEmpty() && wavetable.get() == nullptr && juce::File::isAbsolutePath (field3))
    {
        wavetablePath = field3;
        loadWavetableFile (juce::File (field3));
    }
    wavetable.collect (epoch);
    // Loading raises the flag even when the saved choice was the drawing, so that choice is
    // applied last.
    useWavetable.store (wantWavetable && wavetable.get() != nullptr);
}

//==============================================================================
std::map<juce::String, CurveStateEntry> readCurveStates (juce::AudioProcessor& processor)
{
    // Goes through the saved state, so no cast to the plugin's class is needed. State that does
    // not parse gives an empty map, and the rebuild then places bells without curves.
    std::map<juce::String, CurveStateEntry> states;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto xml = parseBinaryXmlSafely (block.getData(), block.getSize());
    if (xml == nullptr)
        return states;
    if (auto* curves = xml->getChildByName ("CURVES"))
        brimvale::xml::forEachAttribute (*curves, [&states] (const juce::Identifier& name, const juce::String& value) {
            states[name.toString()].curveText = value;
        });
    // Only keys already found under CURVES are filled in; a table without a curve entry is passed
    // over.
    if (auto* tables = xml->getChildByName ("WAVETABLES"))
        for (auto& [key, entry] : states)
        {
            entry.use = tables->getBoolAttribute (key + "_use", false);
            entry.frame = tables->getIntAttribute (key + "_frame", 0);
            entry.path = tables->getStringAttribute (key + "_path");
            entry.name = tables->getStringAttribute (key + "_name");
            entry.data = tables->getStringAttribute (key + "_data");
        }
    return states;
}

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& processor, juce::Point<int> at)
{
    using brimvale::plugins::getPluginParamValue;
    brimvale::plugins::PatchPlacer placer (patch, at);
    const auto states = readCurveStates (processor);
    brimvale::plugins::PatchPorts ports;
    ports.name = "RillEQ";
    const char* const inputs[numCurves] = { "freqCurve", "gainCurve", "qCurve" };

    // The bell placed last, whose output feeds the next one.
    int previous = -1;
    for (int b = 0; b < numBands; ++b)
    {
        const auto P = "f" + juce::String (b);
        const int column = 320 + 300 * b;
        const int bell = placer.add ("plugin.rilleq.bell", column, 0);
        placer.setParam (bell, "freq", getPluginParamValue (processor, P + "_freq", 1000.0f));
        placer.setParam (bell, "gain", getPluginParamValue (processor, P + "_gain", 0.0f));
        placer.setParam (bell, "q", getPluginParamValue (processor, P + "_q", 0.707f));
        if (b == 0)
            ports.audioIns.push_back ({ bell, "audioIn" });
        else
            placer.connect (previous, "audioOut", bell, "audioIn");
        previous = bell;

        int k = 0;
        for (int c = 0; c < numCurves; ++c)
        {
            const auto K = curveParamPrefix (b, c);
            const auto found = states.find (K);
            if (found == states.end())
                continue;
            const auto& entry = found->second;
            brimvale::plugins::DrawnCurve points (curvePoints, 0.0f, 1.0f, 0.5f);
            // Text that cannot be decoded, or a drawing within 0.0001 of 0.5 throughout, counts as
            // not drawn. Without a module the bell's input stays unconnected and its knob value
            // holds.
            const bool drawn = points.restoreFromBase64 (entry.curveText) && ! points.isFlatAround (0.5f, 0.0001f);
            const bool wavetable = entry.use && (entry.path.isNotEmpty() || entry.data.isNotEmpty());
            if (! drawn && ! wavetable)
                continue;

            // k counts placed modules, not curves, so skipped ones leave no gap: with only Gain
            // and Q in use they sit at 260 and 520.
            const int module = placer.add ("plugin.rilleq.curve", column, 260 + 260 * (k % 3));
            ++k;
            placer.setParam (module, "time", getPluginParamValue (processor, K + "_time", 2.0f));
            placer.setParam (module, "sync", getPluginParamValue (processor, K + "_sync", 0.0f));
            placer.setParam (module, "syncdiv", getPluginParamValue (processor, K + "_syncdiv", 6.0f));
            // A saved frame of 300 becomes 255, the knob's limit.
            placer.setParam (module, "frame", (float) juce::jlimit (0, (int) maxFrame, entry.frame));
            // Same layout as saveExtraState writes.
            placer.setExtraState (module, entry.curveText + "|" + (wavetable ? "1" : "0") + "|" + entry.path);
            // Embedded samples go in after the extra state, so the table, path and flag set here
            // are the ones that remain. If decoding fails, the module stays as the extra state
            // left it.
            if (wavetable && entry.data.isNotEmpty())
            {
                WavetableSet set;
                auto* curveModule = dynamic_cast<RillEQCurveModule*> (placer.getModule (module));
                if (curveModule != nullptr && set.loadFromEncodedFlac (entry.data, entry.name, entry.path))
                {
                    set.noteLeftOut();
                    curveModule->installWavetable (std::make_shared<juce::AudioBuffer<float>> (std::move (set.samples)),
                                                   entry.path);
                }
            }
            placer.connect (module, "curveOut", bell, inputs[c]);
        }
    }
    // previous now holds the last bell of the chain, so its output is that of the whole equaliser.
    ports.audioOuts.push_back ({ previous, "audioOut" });
    return ports;
}
} // namespace brvl_rilleq

namespace
{
using brvl_rilleq::RillEQBellModule;
using brvl_rilleq::RillEQCurveModule;
} // namespace

BRIMVALE_REGISTER_MODULE (RillEQBellModule, brvl_rilleq::makeRillBellInfo)
BRIMVALE_REGISTER_MODULE (RillEQCurveModule, brvl_rilleq::makeRillCurveInfo)
