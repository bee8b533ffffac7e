/*
 * Keeps a synth's live parameters beside a bank of programs, and turns the host's MIDI into sound
 * through an engine. Loading a program copies its values into the parameters, and later edits stay
 * there until storeCurrentIntoBank copies them back. prepareToPlay must run before processBlock,
 * because it decides whether the engine runs at the host's rate or at 44100 Hz. In the second case
 * processBlock queues events in engine time, and renderResampled renders 32-frame pieces into a
 * ring and interpolates the output from it. Render mode 2 only runs effects over the incoming
 * audio.
 */
#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/editor/KestrelEditor.h"

#include "engine/PatchFiles.h"
#include "hosted/kestrel/KestrelRandomPresets.h"

#include <algorithm>
#include <cmath>

namespace brvl_kestrel
{
namespace
{
// Must stay a power of two, because frame numbers are wrapped with a mask of ringFrames - 1.
constexpr int ringFrames = 8192;
// 32 engine samples at 512 steps each, plus the end point: 32 * 512 + 1. The steps and offsets in
// prepareToPlay and renderResampled depend on it.
constexpr int kernelPoints = 16385;

// Comes before std::clamp, which would hand a NaN straight through.
float finiteOr (double value, float fallback)
{
    return std::isfinite (value) ? (float) value : fallback;
}
} // namespace

// The identifiers "p0", "p1" and so on follow the index, and the constructor and
// applyParameterValues look parameters up by the same strings. The range is 0 to 1, so a
// parameter's normalised and plain values are the same number.
juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& spec = parameterSpec (i);
        // i is captured by value because the function outlives the loop.
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([i] (float v, int) { return juce::String (formatParameterValue (i, v)); })
                              .withAutomatable (spec.automatable);
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p" + juce::String (i), 1 }, spec.name,
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), spec.defaultValue,
                                                                 attributes));
    }
    return layout;
}

std::unique_ptr<juce::XmlElement> presetToXml (const juce::String& name, const ParameterValues& values)
{
    auto element = std::make_unique<juce::XmlElement> ("Preset");
    element->setAttribute ("name", name);
    // Each value carries its index, so reading doesn't depend on the order of the elements.
    for (int i = 0; i < numParameters; ++i)
    {
        auto* param = element->createNewChildElement ("Param");
        param->setAttribute ("index", i);
        // juce::String (double, places) ignores the locale, so a host running
        // with a decimal comma still writes "0.750000000".
        param->setAttribute ("value", juce::String ((double) values[(size_t) i], 9));
    }
    return element;
}

// Builds the preset aside and writes out only at the end, so a wrong tag leaves it untouched.
// Parameters not listed keep what KestrelPreset starts with, and if one is listed twice the last
// one wins.
bool presetFromXml (const juce::XmlElement& element, KestrelPreset& out)
{
    if (! element.getTagName().equalsIgnoreCase ("Preset")) return false;
    KestrelPreset preset;
    preset.name = element.getStringAttribute ("name", "Untitled");
    for (auto* child : element.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("Param")) continue;
        int index = -1;
        if (child->hasAttribute ("index"))
        {
            // The range is tested on the wide number before the cast, so a huge index can't wrap
            // into a valid one.
            const auto wide = readLeadingInteger (child->getStringAttribute ("index"));
            if (wide >= 0 && wide < numParameters) index = (int) wide;
        }
        // A missing or out-of-range index falls back to the id attribute; if that gives nothing
        // either, the element is skipped.
        if (index < 0) index = legacyIdIndex (child->getStringAttribute ("id").toRawUTF8());
        if (index < 0) continue;
        // A missing value attribute reads as 0, not as the parameter's default.
        const double value = child->getDoubleAttribute ("value", 0.0);
        // "nan" and "inf" parse as numbers; a non-finite value falls back to
        // the parameter's default instead of silencing the engine.
        preset.values[(size_t) index] = std::isfinite (value) ? (float) std::clamp (value, 0.0, 1.0)
                                                             : parameterSpec (index).defaultValue;
    }
    out = std::move (preset);
    return true;
}

KestrelProcessor::KestrelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "KESTREL", buildParameterLayout())
{
    rng.seed (std::random_device {}());
    // The pointers are looked up once, so processBlock can read every parameter without building
    // strings or searching.
    for (int i = 0; i < numParameters; ++i)
        parameterObjects[i] = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter ("p" + juce::String (i)));
    // The bank starts with one program and no code here leaves it empty; the clamps to bank.size()
    // - 1 rely on that.
    bank.push_back ({ "Init", defaultValues() });
    programName = "Init";
    // Room is taken up front so that appending events during playback doesn't allocate.
    // chunkEvents is filled only from pendingEvents, so the same room is enough for it.
    pendingEvents.reserve (KestrelEngine::eventRoom);
    chunkEvents.reserve (KestrelEngine::eventRoom);
    blockEvents.reserve (KestrelEngine::eventRoom);
}

juce::String KestrelProcessor::midiLeftOutClause() const
{
    const int messages = getMidiLeftOut();
    return messages > 0 ? brimvale::plugins::midiLeftOutText (
               messages, "more than " + juce::String (KestrelEngine::eventCapacity) + " in one block")
                        : juce::String();
}

juce::AudioProcessorEditor* KestrelProcessor::createEditor()
{
    return new KestrelEditor (*this);
}

bool KestrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

// An index outside the bank is ignored. Edits to the outgoing program are not stored first, so a
// caller that wants to keep them must call storeCurrentIntoBank before this.
void KestrelProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= (int) bank.size()) return;
    currentProgram = index;
    programName = bank[(size_t) index].name;
    applyParameterValues (bank[(size_t) index].values);
}

const juce::String KestrelProcessor::getProgramName (int index)
{
    return index >= 0 && index < (int) bank.size() ? bank[(size_t) index].name : juce::String();
}

void KestrelProcessor::changeProgramName (int index, const juce::String& name)
{
    if (index >= 0 && index < (int) bank.size()) bank[(size_t) index].name = name;
}

// A non-finite value becomes the parameter's default and the rest are limited to 0 to 1.
void KestrelProcessor::applyParameterValues (const ParameterValues& values)
{
    for (int i = 0; i < numParameters; ++i)
        if (auto* p = parameters.getParameter ("p" + juce::String (i)))
        {
            const float v = values[(size_t) i];
            p->setValue (std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : parameterSpec (i).defaultValue);
            // setValue alone tells no listener, so the message is sent separately, with the value
            // the parameter actually holds.
            p->sendValueChangedMessageToListeners (p->getValue());
        }
}

// Gives values on the same 0 to 1 scale that applyParameterValues takes, so one undoes the other.
void KestrelProcessor::captureParameterValues (ParameterValues& values) const
{
    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i] = parameterObjects[i]->get();
}

// Run before a bank is written to a file. An empty programName leaves the entry's name alone.
void KestrelProcessor::storeCurrentIntoBank()
{
    if (currentProgram < 0 || currentProgram >= (int) bank.size()) return;
    auto& entry = bank[(size_t) currentProgram];
    captureParameterValues (entry.values);
    if (programName.isNotEmpty()) entry.name = programName;
}

// Rolls new values from the current ones and applies them to the live parameters only; the bank
// entry keeps its sound. The menu and variation are remembered so that the saved state includes
// them.
void KestrelProcessor::randomizeProgram (int menuIndex, float variation)
{
    randomMenu = menuIndex;
    randomVariation = variation;
    ParameterValues current {};
    captureParameterValues (current);
    const auto rolled = rollRandomPreset (menuIndex, current, variation, rng);
    // A roll without a name keeps the old one and marks it once: "Pad" becomes "Pad *" and stays
    // so on further rolls.
    if (! rolled.name.empty())
        programName = rolled.name;
    else if (! programName.endsWith ("*"))
        programName << " *";
    applyParameterValues (rolled.values);
    notifyProgramChange();
}

void KestrelProcessor::setProgramChangeCallback (std::function<void()> callback)
{
    const juce::SpinLock::ScopedLockType lock (programChangeLock);
    onProgramChange = std::move (callback);
}

bool KestrelProcessor::hasProgramChangeCallback() const
{
    const juce::SpinLock::ScopedLockType lock (programChangeLock);
    return (bool) onProgramChange;
}

// The callback is copied under the lock and called after it is released. The spin lock isn't
// re-entrant, so a callback that set a new callback would otherwise hang. A callback replaced at
// that moment may still run once more.
void KestrelProcessor::notifyProgramChange()
{
    std::function<void()> callback;
    {
        const juce::SpinLock::ScopedLockType lock (programChangeLock);
        callback = onProgramChange;
    }
    if (callback)
        callback();
}

// programs must not be empty, or the clamp would get an upper limit of -1. The bank is moved in
// first because setCurrentProgram reads from it.
void KestrelProcessor::replaceBank (std::vector<KestrelPreset> programs, int select)
{
    bank = std::move (programs);
    setCurrentProgram (std::clamp (select, 0, (int) bank.size() - 1));
    notifyProgramChange();
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

// The live sound is saved as its own Preset beside the Bank, so unstored edits survive without
// changing the bank entry.
void KestrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement state ("KestrelState");
    state.setAttribute ("version", 1);
    state.setAttribute ("current", currentProgram);
    state.setAttribute ("uiScale", (double) uiScale);
    state.setAttribute ("uiTheme", uiTheme);
    state.setAttribute ("randomMenu", randomMenu);
    state.setAttribute ("randomVariation", (double) randomVariation);
    ParameterValues current {};
    captureParameterValues (current);
    // release hands the element over to state, which deletes it with its other children.
    state.addChildElement (presetToXml (programName, current).release());
    auto* bankElement = state.createNewChildElement ("Bank");
    for (const auto& p : bank)
        bankElement->addChildElement (presetToXml (p.name, p.values).release());
    copyXmlToBinary (state, destData);
}

// Data that can't be parsed or has another root tag changes nothing. The bank is restored first,
// since the current index is limited by its size, and the live preset comes last.
void KestrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0) return;
    auto state = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (state == nullptr) return;
    if (! state->getTagName().equalsIgnoreCase ("KestrelState") && ! state->getTagName().equalsIgnoreCase ("TarnwickState"))
        return;

    if (auto* bankElement = state->getChildByName ("Bank"))
    {
        std::vector<KestrelPreset> programs;
        for (auto* child : bankElement->getChildIterator())
        {
            KestrelPreset p;
            if (! presetFromXml (*child, p)) continue;
            programs.push_back (std::move (p));
        }
        // A Bank element without readable presets leaves the existing bank in place, so the limit
        // below can't become negative.
        if (! programs.empty()) bank = std::move (programs);
    }
    const auto current = readLeadingInteger (state->getStringAttribute ("current", "0"));
    // Set directly and not through setCurrentProgram, which would load the bank's version of the
    // sound; the Preset below carries the live one.
    currentProgram = (int) std::clamp<juce::int64> (current, 0, (juce::int64) bank.size() - 1);
    uiScale = std::clamp (finiteOr (state->getDoubleAttribute ("uiScale", 0.8), 0.8f), 0.5f, 2.0f);
    uiTheme = (int) std::clamp<juce::int64> (readLeadingInteger (state->getStringAttribute ("uiTheme", "0")), 0, 1);
    randomMenu = (int) std::clamp<juce::int64> (readLeadingInteger (state->getStringAttribute ("randomMenu", "0")), 0, 13);
    randomVariation = std::clamp (finiteOr (state->getDoubleAttribute ("randomVariation", 0.35), 0.35f), 0.0f, 1.0f);

    // Only the first direct Preset child is used, readable or not. Those of the bank lie one level
    // deeper and aren't met here.
    for (auto* child : state->getChildIterator())
        if (child->getTagName() == "Preset")
        {
            KestrelPreset p;
            if (presetFromXml (*child, p))
            {
                programName = p.name;
                applyParameterValues (p.values);
            }
            break;
        }
    notifyProgramChange();
}

// Picks the path for later blocks. Outside mode 2, a host rate more than 0.5 Hz away from 44100
// makes the engine run at 44100 with its output resampled; otherwise it runs at the host's rate
// with no added latency.
void KestrelProcessor::prepareToPlay (double sampleRate, int)
{
    const int previousLatency = getLatencySamples();
    int latency = 0;
    if (renderMode.load() != 2 && std::abs (sampleRate - 44100.0) > 0.5)
    {
        resampling = true;
        hostSampleRate = sampleRate;
        // Engine samples per host sample: 0.91875 at 48000 Hz.
        rateRatio = 44100.0 / sampleRate;
        engine.prepare (44100.0);
        // The cutoff is a fraction of the engine's Nyquist frequency. It is 0.94 for faster hosts
        // and drops with slower ones, 0.47 at 22050 Hz, to keep aliasing down.
        kernelCutoff = 0.94 * std::min (sampleRate / 44100.0, 1.0);
        kernelTable.assign ((size_t) kernelPoints, 0.0f);
        const double i0Of8 = besselI0 (8.0);
        for (int i = 0; i < kernelPoints; ++i)
        {
            // Distance from the kernel's centre in engine samples: entry 0 is -16, entry 8192 is 0
            // and the last is 16.
            const double e = i / 512.0 - 16.0;
            // A Kaiser window, divided by its peak so that the centre is 1. The max keeps a
            // rounding error at the ends from putting a negative number under the root.
            const double w = besselI0 (8.0 * std::sqrt (std::max (0.0, 1.0 - (e / 16.0) * (e / 16.0)))) / i0Of8;
            const double x = juce::MathConstants<double>::pi * kernelCutoff * e;
            // The centre takes the limit of sin(x)/x, since the division there would be 0 / 0.
            const double s = e == 0.0 ? 1.0 : std::sin (x) / x;
            kernelTable[(size_t) i] = (float) (kernelCutoff * s * w);
        }
        // The kernel looks ahead in engine samples, but the host is told whole host samples. At
        // 48000 Hz, 17 / 0.91875 = 18.5 rounds up to 19, and 19 * 0.91875 = 17.45625 engine
        // samples is then the delay used, so it matches the reported figure exactly.
        resamplerLatency = (int) std::ceil (17.0 / rateRatio);
        latencyEngineSamples = resamplerLatency * rateRatio;
        ringBuffer.assign ((size_t) ringFrames * 2, 0.0f);
        // Both clocks restart together, and events queued on the old clock are dropped because
        // their times no longer mean anything.
        engineSamplesRendered = hostSamplesDone = 0;
        pendingEvents.clear();
        latency = resamplerLatency;
    }
    else
    {
        resampling = false;
        engine.prepare (sampleRate);
        resamplerLatency = 0;
    }
    if (latency != previousLatency) setLatencySamples (latency);
}

// Takes parameters and transport once per block, then follows one of three paths: effects only,
// direct rendering, or resampling. Each path leaves the MIDI buffer empty.
void KestrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0)
    {
        midi.clear();
        return;
    }
    for (int i = 0; i < numParameters; ++i)
        engine.params[i] = parameterObjects[i]->get();

    // A host that gives no usable tempo leaves the last good one in force.
    double tempo = lastHostTempo;
    bool playing = false, positionValid = false;
    double position = 0.0;
    if (auto* head = getPlayHead())
        if (auto info = head->getPosition())
        {
            if (auto bpm = info->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                tempo = lastHostTempo = *bpm;
            playing = info->getIsPlaying();
            if (auto ppq = info->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
            {
                position = *ppq;
                positionValid = true;
            }
        }
    const double override = tempoOverride.load();
    // The override replaces the tempo for this block but not lastHostTempo, so the host's tempo
    // returns once the override is gone.
    if (std::isfinite (override) && override > 1.0) tempo = override;

    const int mode = renderMode.load();
    engine.renderMode = mode;
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    // Works on the incoming samples in place and plays no notes. With a single channel, right is
    // the same pointer as left, so the right result is not written over the left one.
    if (mode == 2)
    {
        if (tempo > 1.0) engine.tempo = tempo;
        for (int i = 0; i < numSamples; ++i)
        {
            double l = left[i], r = right[i];
            engine.processEffectsSample (l, r);
            left[i] = (float) l;
            if (right != left) right[i] = (float) r;
        }
        midi.clear();
        return;
    }

    // Only the direct path sets the transport here; the resampled path sets it for each 32-frame
    // piece.
    if (! resampling)
    {
        if (tempo > 1.0) engine.tempo = tempo;
        if (positionValid)
        {
            engine.hostPlaying = playing;
            engine.hostPosition = position;
            engine.hostPositionValid = true;
        }
    }

    blockEvents.clear();
    for (const auto metadata : midi)
    {
        const int size = metadata.numBytes;
        // Empty and longer messages, such as most system exclusive ones, are skipped without being
        // counted as left out.
        if (size < 1 || size > 3) continue;
        const auto* bytes = metadata.data;
        KestrelMidiEvent e;
        // The inner max keeps the upper limit at 0 for an empty block, where numSamples - 1 would
        // be -1.
        e.offset = std::clamp (metadata.samplePosition, 0, std::max (0, numSamples - 1));
        e.status = bytes[0];
        e.data1 = size > 1 ? bytes[1] : 0;
        e.data2 = size > 2 ? bytes[2] : 0;
        if (! appendWithinRoom (blockEvents, e, isNoteEnd (e), (size_t) KestrelEngine::eventCapacity,
                                (size_t) KestrelEngine::eventRoom))
            ++midiLeftOut;
    }

    if (! resampling)
        engine.renderBlock (left, right, numSamples, blockEvents.data(), (int) blockEvents.size());
    else
    {
        // Events move to engine time, counted from the start of playback: host sample 960 at 48000
        // Hz becomes 882. Using the running count and not the offset within the block keeps
        // rounding errors from adding up.
        for (const auto& e : blockEvents)
            if (! appendWithinRoom (pendingEvents,
                                    { (juce::int64) std::floor ((double) (hostSamplesDone + e.offset) * rateRatio), e },
                                    isNoteEnd (e), (size_t) KestrelEngine::eventCapacity,
                                    (size_t) KestrelEngine::eventRoom))
                ++midiLeftOut;
        // Kept for renderResampled, which works out the beat position of each piece from the start
        // of this block.
        blockStart = hostSamplesDone;
        blockPosition = position;
        blockTempo = tempo;
        blockPlaying = playing;
        blockPositionValid = positionValid;
        renderResampled (left, right, numSamples);
    }
    midi.clear();
}

// For each output frame, finds its place in the engine's signal, renders until enough lies ahead,
// then sums 32 ring frames weighted by the kernel. Pieces are always 32 frames, whatever the
// host's block size.
void KestrelProcessor::renderResampled (float* left, float* right, int numSamples)
{
    for (int k = 0; k < numSamples; ++k)
    {
        // Negative until the latency has passed: the first frame at 48000 Hz is at -17.45625.
        const double e = (double) (hostSamplesDone + k) * rateRatio - latencyEngineSamples;
        const juce::int64 S = (juce::int64) std::floor (e);
        // The sum below reads up to S + 16, so the loop runs until that frame is in the ring.
        while (S + 17 >= engineSamplesRendered)
        {
            chunkEvents.clear();
            // Events due in this piece are taken out and the later ones are moved down in place,
            // which keeps their order and needs no memory.
            size_t keep = 0;
            for (size_t i = 0; i < pendingEvents.size(); ++i)
            {
                const auto pending = pendingEvents[i];
                if (pending.engineTime < engineSamplesRendered + 32)
                {
                    auto ev = pending.event;
                    // An event whose time was already rendered plays at the start of this piece
                    // instead of being lost.
                    ev.offset = (int32_t) std::max<juce::int64> (0, pending.engineTime - engineSamplesRendered);
                    chunkEvents.push_back (ev);
                }
                else
                    pendingEvents[keep++] = pending;
            }
            pendingEvents.resize (keep);
            insertionSortBy (chunkEvents.data(), chunkEvents.data() + chunkEvents.size(),
                             [] (const KestrelMidiEvent& e) { return e.offset; });
            if (blockTempo > 1.0) engine.tempo = blockTempo;
            if (blockPositionValid)
            {
                engine.hostPlaying = blockPlaying;
                engine.hostPositionValid = true;
                // The piece's start is turned into host samples from the block's start, then
                // seconds, then beats. A piece 480 samples in, at 48000 Hz and 120 bpm, is 0.01 s
                // or 0.02 beats further on; one that starts before the block gives a negative
                // step.
                engine.hostPosition = blockPosition + (((double) engineSamplesRendered / rateRatio - (double) blockStart) / hostSampleRate) * blockTempo / 60.0;
            }
            engine.renderBlock (chunkLeft, chunkRight, 32, chunkEvents.data(), (int) chunkEvents.size());
            for (int j = 0; j < 32; ++j)
            {
                const auto frame = (size_t) ((engineSamplesRendered + j) & (ringFrames - 1));
                ringBuffer[frame * 2] = chunkLeft[j];
                ringBuffer[frame * 2 + 1] = chunkRight[j];
            }
            engineSamplesRendered += 32;
        }
        const double f = e - (double) S;
        double sumL = 0.0, sumR = 0.0;
        for (int j = -15; j <= 16; ++j)
        {
            // Position in the table: with j = 0 and f = 0.25 it is 512 * 15.75 = 8064, a quarter
            // of a sample before the centre at 8192.
            const double x = 512.0 * (16.0 + j - f);
            const int t = (int) std::floor (x);
            // Entry t + 1 is read below, so the last entry can't be a start point; j = 16 with f =
            // 0 lands there and is skipped. Frames before engine time 0 don't exist and count as
            // silence.
            if (t < 0 || t >= kernelPoints - 1 || S + j < 0) continue;
            // Linear interpolation between neighbouring entries gives a weight for fractions finer
            // than 1/512.
            const double w = kernelTable[(size_t) t] + (x - t) * (kernelTable[(size_t) t + 1] - kernelTable[(size_t) t]);
            const auto frame = (size_t) ((S + j) & (ringFrames - 1));
            sumL += w * ringBuffer[frame * 2];
            sumR += w * ringBuffer[frame * 2 + 1];
        }
        left[k] = (float) sumL;
        if (right != left) right[k] = (float) sumR;
    }
    // Advanced only after the loop, which counts from the block's start; the next block then
    // continues from the same clock without a jump.
    hostSamplesDone += numSamples;
}
} // namespace brvl_kestrel
