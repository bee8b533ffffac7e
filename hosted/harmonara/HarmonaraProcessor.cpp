/*
 * Feeds sixteen voices from the parameter tree and two drawn spectra, and saves, loads and levels
 * the sound. Writers change atomics and then raise parametersChanged; processBlock clears it, has
 * pushParameters copy the settings to the voices, renders and applies the master gain.
 * prepareToPlay must run before rendering, since it gives the voices their sample rate and the
 * shared formant table. State travels as one XML tree: the spectra and the sound name are added on
 * saving and taken out again on loading, before the rest replaces the parameter state.
 * normaliseLoudness plays that same state through a second processor.
 */
#include "hosted/harmonara/HarmonaraProcessor.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>

namespace brvl_harmonara
{
namespace
{
// A cached pointer is null when its id named no parameter, and the fallback then stands in.
// Relaxed order is enough because each value is used on its own.
float loadOr (const std::atomic<float>* value, float fallback) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

// Calls `use` with each of the first `limit` comma-separated pieces of
// `text` (an empty text has none), without splitting the rest: a hostile
// list of a million entries costs no more than one of 63.
template <typename Use>
void forFirstPieces (const juce::String& text, int limit, Use&& use)
{
    if (text.isEmpty())
        return;
    int start = 0;
    for (int i = 0; i < limit; ++i)
    {
        // Empty pieces count: "1,,2" yields "1", "" and "2", and a trailing comma yields one last
        // empty piece.
        const int comma = text.indexOfChar (start, ',');
        use (i, comma < 0 ? text.substring (start) : text.substring (start, comma));
        if (comma < 0)
            return;
        start = comma + 1;
    }
}
} // namespace

HarmonaraProcessor::HarmonaraProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    // The atomics have no initialiser in the class, so they are filled here before a listener can
    // lead anyone to read them.
    for (int s = 0; s < numSources; ++s)
        for (int i = 0; i < numHarmonics; ++i)
        {
            levels[s][i].store (defaultLevel (i));
            buses[s][i].store (defaultBus (i));
        }

    masterGain.setCurrentAndTargetValue (0.7f);
    // The synthesiser takes ownership of the voices and holds the sound by reference count, so
    // nothing here deletes them.
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new HarmonaraVoice());
    synth.addSound (new HarmonaraSound());

    // The raw value pointers stay valid as long as parameters lives, so finding them once here
    // spares the audio thread building and searching id strings.
    for (int s = 0; s < numSources; ++s)
        for (int slot = 0; slot < sourceParameterCount; ++slot)
            sourceValues[s][slot] = parameters.getRawParameterValue (sourceParameterId (s, slot));
    for (int g = 0; g < globalParameterCount; ++g)
        globalValues[g] = parameters.getRawParameterValue (globalParameterId (g));
    for (int b = 0; b < numFormantBands; ++b)
        for (int f = 0; f < 3; ++f)
            bandValues[b][f] = parameters.getRawParameterValue (bandParameterId (b, f));

    // The list holds base class pointers without a paramID, hence the cast. The destructor must
    // walk the same list to undo this.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters.addParameterListener (ranged->paramID, this);
    parametersChanged.store (true);
}

HarmonaraProcessor::~HarmonaraProcessor()
{
    // Listeners go while parameters is still alive, so no late change calls into a half destroyed
    // object.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters.removeParameterListener (ranged->paramID, this);
}

bool HarmonaraProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

float HarmonaraProcessor::getPlainValue (const juce::String& id) const
{
    // The lookup goes by string on each call, unlike the pointers cached for the audio thread.
    if (auto* value = parameters.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

void HarmonaraProcessor::setPlainValue (const juce::String& id, float plain)
{
    // Snapping first brings the plain value onto a legal step, so the conversion to 0..1 gets a
    // value the range knows. NaN or infinity leaves the parameter as it was. Notifying the host
    // also reaches parameterChanged, which raises the flag.
    if (auto* parameter = parameters.getParameter (id))
        if (std::isfinite (plain))
            parameter->setValueNotifyingHost (
                parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (plain)));
}

//==============================================================================
void HarmonaraProcessor::setHarmonic (int source, int index, float level, int bus)
{
    // The unsigned casts test both ends at once: -1 turns into a huge number and is refused with
    // the indices that are too high.
    if ((unsigned) source > 1u || (unsigned) index > 62u)
        return;
    // A level that is no number takes the default rather than silencing or
    // poisoning the partial.
    levels[source][index].store (std::isfinite (level) ? juce::jlimit (0.0f, 1.0f, level) : defaultLevel (index));
    buses[source][index].store (juce::jlimit (0, numBuses - 1, bus));
    // Raised after both writes. If it came first, a block could consume it, read the old level and
    // leave the new one unheard until some later change.
    parametersChanged.store (true);
}

void HarmonaraProcessor::resetSource (int source)
{
    if ((unsigned) source > 1u)
        return;
    for (int i = 0; i < numHarmonics; ++i)
    {
        // Index 3 gets level 0.25 on bus 3, and index 4 gets 0.2 on bus 0 again.
        levels[source][i].store (defaultLevel (i));
        buses[source][i].store (defaultBus (i));
    }
    parametersChanged.store (true);
}

juce::ValueTree HarmonaraProcessor::harmonicsToTree() const
{
    juce::ValueTree tree ("Harmonics");
    for (int s = 0; s < numSources; ++s)
    {
        juce::StringArray levelTexts, busTexts;
        for (int i = 0; i < numHarmonics; ++i)
        {
            // Four decimals are kept, so a level of 1/3 is saved as 0.3333 and comes back as that,
            // not as the exact fraction.
            levelTexts.add (juce::String (levels[s][i].load(), 4));
            busTexts.add (juce::String (buses[s][i].load()));
        }
        juce::ValueTree child ("Source");
        // Sources are numbered from 1 in the state but from 0 in the arrays; harmonicsFromTree
        // takes the 1 off again.
        child.setProperty ("index", s + 1, nullptr);
        child.setProperty ("levels", levelTexts.joinIntoString (","), nullptr);
        child.setProperty ("groups", busTexts.joinIntoString (","), nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

void HarmonaraProcessor::harmonicsFromTree (const juce::ValueTree& tree)
{
    // Both sources start from the defaults, so a state without a Harmonics tree, or with only one
    // usable Source, leaves no trace of the previous sound.
    resetSource (0);
    resetSource (1);
    if (! tree.isValid())
        return;
    for (const auto& child : tree)
    {
        const int index = (int) readLeadingInteger (child.getProperty ("index").toString());
        if (index != 1 && index != 2)
            continue;
        // Defaults are laid down first so a list with fewer than 63 entries leaves the remaining
        // harmonics at their default, not at zero. If two children carry the same index, the later
        // one wins.
        float newLevels[numHarmonics];
        int newBuses[numHarmonics];
        for (int i = 0; i < numHarmonics; ++i)
        {
            newLevels[i] = defaultLevel (i);
            newBuses[i] = defaultBus (i);
        }
        forFirstPieces (child.getProperty ("groups").toString(), numHarmonics, [&] (int i, const juce::String& piece) {
            // Clamped while still 64 bits wide: a result of 4294967296 is held to 3, but narrowed
            // to int first it would wrap to 0.
            newBuses[i] = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numBuses - 1, readLeadingInteger (piece));
        });
        forFirstPieces (child.getProperty ("levels").toString(), numHarmonics, [&] (int i, const juce::String& piece) {
            // Text without a number reads as 0, so an empty piece silences its harmonic;
            // setHarmonic then deals with range and non-finite values.
            newLevels[i] = piece.getFloatValue();
        });
        for (int i = 0; i < numHarmonics; ++i)
            setHarmonic (index - 1, i, newLevels[i], newBuses[i]);
    }
}

void HarmonaraProcessor::setSoundName (const juce::String& name)
{
    {
        const juce::SpinLock::ScopedLockType lock (nameLock);
        soundName = name;
    }
    // Counted up after the name is in place, so whoever sees the new version also reads the new
    // name.
    soundNameVersion.fetch_add (1);
}

juce::String HarmonaraProcessor::getSoundName() const
{
    // The returned string is made while the lock is held, so it can't be caught halfway through a
    // change by setSoundName.
    const juce::SpinLock::ScopedLockType lock (nameLock);
    return soundName;
}

//==============================================================================
void HarmonaraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState hands back a separate copy with current parameter values, so the edits below don't
    // touch the live tree.
    auto state = parameters.copyState();
    // Leftover Harmonics children are removed until none is found, so the saved state carries
    // exactly the one appended next.
    for (auto old = state.getChildWithName ("Harmonics"); old.isValid(); old = state.getChildWithName ("Harmonics"))
        state.removeChild (old, nullptr);
    state.appendChild (harmonicsToTree(), nullptr);
    state.setProperty ("soundName", getSoundName(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

// Applies a parsed state and returns false, with nothing changed, when the root tag is a different
// one. The order matters: the text is tidied first, then the spectra and name are read out, and
// only then are they stripped and the parameters replaced.
bool HarmonaraProcessor::applyStateXml (juce::XmlElement& xml)
{
    // hasTagName ignores letter case, so "params" passes as well; that is why the tag is rewritten
    // next.
    if (! xml.hasTagName (parameters.state.getType().toString()))
        return false;
    // A tree of another spelling would be saved under it from then on.
    xml.setTagName (parameters.state.getType().toString());
    settleAttributesForValueTree (xml);
    // A value JUCE would read as no finite number leaves its parameter as it
    // is (the value-tree state would give a missing one its default).
    for (auto* child : xml.getChildIterator())
        if (auto* current = parameters.getRawParameterValue (child->getStringAttribute ("id")))
            if (child->hasAttribute ("value")
                && ! brimvale::plugins::isFiniteParameterText (child->getStringAttribute ("value")))
                child->setAttribute ("value", (double) current->load());
    brimvale::plugins::dropNonFiniteParameterValues (xml);

    auto tree = juce::ValueTree::fromXml (xml);
    harmonicsFromTree (tree.getChildWithName ("Harmonics"));
    setSoundName (tree.getProperty ("soundName", "Init").toString());
    // These are no parameters. Left in, they would become part of the live parameter tree and go
    // stale there as soon as a harmonic is edited.
    for (auto old = tree.getChildWithName ("Harmonics"); old.isValid(); old = tree.getChildWithName ("Harmonics"))
        tree.removeChild (old, nullptr);
    tree.removeProperty ("soundName", nullptr);
    // A value outside its range is held to it here, so what the next save
    // writes is what the parameter plays (the tree would keep the text).
    for (auto child : tree)
        if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
            if (child.hasProperty ("value"))
            {
                const auto& range = parameter->getNormalisableRange();
                const float value = (float) (double) child.getProperty ("value");
                // With a range of 20 to 20000, a stored 50000 becomes 20000, while a value inside
                // the range keeps its original text.
                if (! (value >= range.start && value <= range.end))
                    child.setProperty ("value", juce::jlimit (range.start, range.end, value), nullptr);
            }
    // A parameter the state leaves out, or names without a value, takes its
    // default, as the value-tree state's replace gives it.
    parameters.replaceState (
        brimvale::plugins::withParameterValuesFor (tree, *this, brimvale::plugins::LeftOutParameters::takeDefault));
    return true;
}

void HarmonaraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The size is tested before parsing starts. Data refused here, by the parser or by
    // applyStateXml leaves the current sound alone.
    if (brimvale::plugins::isReadableStateSize (data, sizeInBytes, (juce::int64) maxStateBytes))
        if (auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes))
            applyStateXml (*xml);
    parametersChanged.store (true);
}

//==============================================================================
void HarmonaraProcessor::prepareToPlay (double sampleRate, int)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    // Voices receive the address of one shared table, so a rebuild in pushParameters serves all of
    // them.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<HarmonaraVoice*> (synth.getVoice (i)))
            voice->prepare (sampleRate, &formant);
    // A ramp of 20 ms: 960 samples at 48 kHz. A rate of zero gives length 0, and gain changes then
    // jump.
    gainRampLength = sampleRate > 0.0 ? (int) std::floor (0.02 * sampleRate) : 0;
    masterGain.reset (gainRampLength);
    // Current and target are set together, so playback starts at the stored gain instead of
    // gliding there.
    masterGain.setCurrentAndTargetValue (loadOr (globalValues[gMasterGain], 0.7f));
    parametersChanged.store (true);
}

void HarmonaraProcessor::readSourceSettings (int source, SourceSettings& out) const noexcept
{
    const auto v = [this, source] (int slot) { return loadOr (sourceValues[source][slot], 0.0f); };
    // Relies on attack, decay, sustain and release holding four consecutive slots; a slot inserted
    // between them would shift the later stages.
    const auto adsr = [&v] (int first) {
        return SourceSettings::Adsr { v (first), v (first + 1), v (first + 2), v (first + 3) };
    };
    out.level = juce::jlimit (0.0f, 1.0f, v (sLevel));
    // Detune is in cents: 1200 gives a ratio of 2, and 7 gives about 1.004.
    out.detuneRatio = std::exp2 (v (sDetune) / 1200.0f);
    out.pitch = adsr (sPitchA);
    out.pitchDepth = v (sPitchDepth);
    out.amp = adsr (sAmpA);
    out.filter = adsr (sFiltA);
    out.cutoff = juce::jlimit (20.0f, 20000.0f, v (sCutoff));
    out.resonance = juce::jlimit (0.0f, 0.99f, v (sResonance));
    out.filterEnvAmount = juce::jlimit (-1.0f, 1.0f, v (sFiltEnvAmount));
    out.slope24 = v (sSlope24) > 0.5f;
    // Bus envelopes lie back to back, four slots each, so bus 2 starts 8 slots after sBus0A.
    for (int b = 0; b < numBuses; ++b)
        out.bus[(size_t) b] = adsr (sBus0A + 4 * b);
    out.harmonicMode = (int) v (sHarmMode);
    const float tilt = std::min (v (sHarmTilt), 0.95f);
    for (int i = 0; i < numHarmonics; ++i)
    {
        // Harmonic 4 at level 0.25 with tilt 0.5 gives 2 * 0.25 = 0.5; with tilt -0.5 it gives
        // 0.125. The clamp matters for positive tilt, where harmonic 16 at 0.5 would reach 2.
        const float tilted = std::pow ((float) (i + 1), tilt) * levels[source][i].load (std::memory_order_relaxed);
        out.levels[(size_t) i] = juce::jlimit (0.0f, 1.0f, tilted);
        out.buses[(size_t) i] = juce::jlimit (0, numBuses - 1, buses[source][i].load (std::memory_order_relaxed));
    }
}

void HarmonaraProcessor::pushParameters() noexcept
{
    for (int b = 0; b < numFormantBands; ++b)
    {
        // The band's parameters are ordered gain, frequency, q, while the table entry is filled as
        // frequency, gain, q.
        const float freq = juce::jlimit (20.0f, 20000.0f, loadOr (bandValues[b][1], 1000.0f));
        const float gain = juce::jlimit (0.0f, 1.0f, loadOr (bandValues[b][0], 0.0f));
        const float q = juce::jlimit (0.0f, 0.99f, loadOr (bandValues[b][2], 0.6f));
        auto& band = formant.bands[(size_t) b];
        // Any parameter change leads here, so bands are compared first and the curve is rebuilt
        // only when one really moved, once however many did.
        if (freq != band.frequency || gain != band.gain || q != band.q)
        {
            band = { freq, gain, q };
            formant.changed = true;
        }
    }
    if (formant.changed)
    {
        formant.rebuild();
        formant.changed = false;
        ++formantRebuilds;
    }

    // The tilt costs one pow per harmonic: once per source, not per voice.
    readSourceSettings (0, pushed[0]);
    readSourceSettings (1, pushed[1]);
    LfoSettings lfo;
    lfo.shape = (int) loadOr (globalValues[gLfoShape], 0.0f);
    lfo.rate = juce::jlimit (0.01f, 50.0f, loadOr (globalValues[gLfoRate], 4.0f));
    lfo.delay = std::max (loadOr (globalValues[gLfoDelay], 0.0f), 0.0f);
    lfo.vibrato = loadOr (globalValues[gLfoVibrato], 0.0f);
    lfo.tremolo = juce::jlimit (0.0f, 1.0f, loadOr (globalValues[gLfoTremolo], 0.0f));
    lfo.filterDepth = loadOr (globalValues[gLfoFilterMod], 0.0f);
    // Idle voices are updated too, so a note started later doesn't play with old settings.
    for (int j = 0; j < synth.getNumVoices(); ++j)
        if (auto* voice = dynamic_cast<HarmonaraVoice*> (synth.getVoice (j)))
            voice->applySettings (pushed[0], pushed[1], lfo);
}

void HarmonaraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // Cleared before the values are read: a change arriving during the push raises the flag again
    // and is taken up by the next block.
    if (parametersChanged.exchange (false))
        pushParameters();
    // Voices add into the buffer, so whatever the host left in it has to go first.
    if (! buffer.hasBeenCleared())
        buffer.clear();
    synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());

    // The gain is read afresh for every block, independent of the flag. While the ramp runs, it is
    // applied and advanced sample by sample; afterwards one constant factor is enough.
    masterGain.setTargetValue (loadOr (globalValues[gMasterGain], 0.7f));
    if (masterGain.isSmoothing())
        masterGain.applyGain (buffer, buffer.getNumSamples());
    else
        buffer.applyGain (masterGain.getTargetValue());
}

//==============================================================================
void fillNormaliserMidi (int block, juce::MidiBuffer& midi)
{
    // The caller reuses one buffer, so the previous block's events must go.
    midi.clear();
    const int start = block * normaliserBlockSize;
    constexpr int noteOffSample = 88200;
    if (block == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // Event times count from the block's start: sample 88200 falls in block 172, which starts at
    // 88064, so the offset is 136.
    if (noteOffSample >= start && noteOffSample < start + normaliserBlockSize)
        midi.addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0), noteOffSample - start);
}

// Renders about 2.5 seconds of audio before returning and allocates a whole processor, so it
// doesn't belong on the audio thread.
void HarmonaraProcessor::normaliseLoudness()
{
    juce::MemoryBlock state;
    getStateInformation (state);
    HarmonaraProcessor test;
    test.setStateInformation (state.getData(), (int) state.getSize());
    // Unity gain makes the measurement independent of the present setting. It is set before
    // prepareToPlay so the ramp starts at 1.
    test.setPlainValue ("masterGain", 1.0f);
    test.setRateAndBufferSizeDetails (44100.0, normaliserBlockSize);
    test.prepareToPlay (44100.0, normaliserBlockSize);

    juce::AudioBuffer<float> buffer (2, normaliserBlockSize);
    juce::MidiBuffer midi;
    double sum = 0.0, peak = 0.0;
    int inWindow = 0;
    for (int block = 0; block < normaliserBlocks; ++block)
    {
        buffer.clear();
        fillNormaliserMidi (block, midi);
        test.processBlock (buffer, midi);
        const float* left = buffer.getReadPointer (0);
        for (int i = 0; i < normaliserBlockSize; ++i)
        {
            sum += (double) left[i] * (double) left[i];
            // Loudness is the highest RMS over windows of 0.1 s on the left channel. Windows run
            // on across block borders; 110592 samples fill 25 of them, and the last 342 samples
            // are not counted.
            if (++inWindow == 4410)
            {
                peak = std::max (peak, std::sqrt (sum / 4410.0));
                sum = 0.0;
                inWindow = 0;
            }
        }
    }
    // A nearly silent render says nothing about loudness, so the present gain stays.
    if (! (peak >= 0.00001))
        return;
    // Aims the loudest window at 0.178: a peak of 0.356 gives gain 0.5, while a peak of 0.05 would
    // ask for 3.56 and is held to 1.5.
    const auto gain = juce::jlimit (0.02f, 1.5f, (float) (0.178 / peak));
    setPlainValue ("masterGain", gain);
}

juce::AudioProcessorEditor* createHarmonaraEditor (HarmonaraProcessor& processor);

juce::AudioProcessorEditor* HarmonaraProcessor::createEditor()
{
    return createHarmonaraEditor (*this);
}
} // namespace brvl_harmonara
