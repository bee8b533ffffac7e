/*
 * Runs the Glint12 synth as a JUCE audio processor: it declares the parameters, renders the
 * voices, adds a chorus and saves and restores its state. Each block picks up changed user waves,
 * reads the mod wheel, renders the voices, moves the LFO on and then runs the chorus. User waves
 * exist twice: a set guarded by a spin lock for loading and saving, and voiceWaves, which
 * takeNewWaves refreshes from it when a revision counter has moved. Restoring a state decodes the
 * waves before the live set is replaced, and sets waves and name before the parameters.
 */
#include "hosted/glint12/Glint12Processor.h"

#include "hosted/glint12/Glint12Editor.h"

#include "engine/DecimalText.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "hosting/FiniteParameterValues.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>
#include <cstring>

namespace brvl_glint12
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Text = std::function<juce::String (float, int)>;

// Only the pointer to the unit is captured, so it has to outlive the parameters; the callers here
// pass string literals. The length limit JUCE offers is ignored.
Text decimals (int places, const char* unit = "")
{
    return [places, unit] (float v, int) { return ::brimvale::decimalText (v, places) + unit; };
}

// A skew below 1 gives the low end more of the knob's travel: with 0.35 on a range of 0 to 10, the
// middle of the knob is about 1.38.
void addFloat (Layout& layout, const juce::String& id, const juce::String& name, float lo, float hi, float step,
               float skew, float def, Text text)
{
    // Typed text reads as a plain decimal number; "nan" keeps the value, since
    // a NaN passes the range clamp and would reach the voices' arithmetic.
    layout.add (::brimvale::plugins::makeLeadingNumberFloat (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (lo, hi, step, skew), def,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (text))));
}

// The default is the first entry. The value is the index of the entry, which convertOpaltoneVoice
// and saved states depend on, so reordering a list changes what existing values mean.
void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, 0));
}

// A table sample as the voices may play it: finite and within -1 to 1, so a
// forged table can neither blast the output nor poison the phases.
float playableSample (float v) { return std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f; }

void addSwitch (Layout& layout, const juce::String& id, const juce::String& name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, def));
}
} // namespace

// The ids are the keys by which the constructor, the voice import and saved states find a
// parameter, so a new id has to be carried through all of them.
juce::AudioProcessorValueTreeState::ParameterLayout Glint12SynthAudioProcessor::createLayout()
{
    Layout layout;
    const auto ct = [] (float v, int) { return juce::String (juce::roundToInt (v)) + " ct"; };
    addFloat (layout, "masterVol", "Master Volume", 0.0f, 1.0f, 0.01f, 1.0f, 0.8f, decimals (4));
    addFloat (layout, "nyquistLimit", "Nyquist Limit", 100.0f, 24000.0f, 1.0f, 0.35f, 24000.0f, decimals (1));
    addChoice (layout, "fmEngineMode", "FM Engine Mode",
               { "Phase Modulation Mode", "Linear FM Mode", "Lin. FM Through Zero", "Exponential FM Mode",
                 "Exp. FM Through Zero" });
    addSwitch (layout, "feedbackModeExp", "EXP Feedback", false);
    addSwitch (layout, "opaltoneMode", "Opaltone Mode", false);
    addChoice (layout, "lfoWave", "LFO Wave", { "Triangle", "Saw Down", "Saw Up", "Square", "Sine", "S&H" });
    addFloat (layout, "lfoRate", "LFO Rate", 0.05f, 50.0f, 0.001f, 0.35f, 5.0f,
              [] (float v, int) { return juce::String (v, v < 10.0f ? 2 : 1) + " Hz"; });
    addFloat (layout, "lfoDelay", "LFO Delay", 0.0f, 6.0f, 0.001f, 0.5f, 0.0f, decimals (2, " s"));
    addFloat (layout, "lfoPitch", "LFO Pitch", 0.0f, 1200.0f, 1.0f, 0.4f, 0.0f, ct);
    addFloat (layout, "lfoWheel", "LFO Mod Wheel", 0.0f, 1200.0f, 1.0f, 0.4f, 40.0f, ct);
    addFloat (layout, "lfoAmp", "LFO Amp", 0.0f, 44.0f, 0.1f, 0.5f, 0.0f, decimals (1, " dB"));
    // The order matches what convertOpaltoneVoice puts in lfoAmpTarget: 0 carriers, 1 modulators,
    // 2 both.
    addChoice (layout, "lfoAmpTarget", "LFO Amp Target", { "Carriers", "Modulators", "All" });
    addSwitch (layout, "lfoSync", "LFO Key Sync", true);
    addFloat (layout, "peStart", "Pitch Env Start", -48.0f, 48.0f, 0.01f, 1.0f, 0.0f,
              [] (float v, int) { return (v > 0.0f ? "+" : "") + juce::String (v, 2) + " st"; });
    addFloat (layout, "peTime", "Pitch Env Time", 0.0f, 10.0f, 0.001f, 0.35f, 0.2f, decimals (2, " s"));
    addFloat (layout, "chorusAmount", "Chorus Amount", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, decimals (4));
    addFloat (layout, "chorusWidth", "Chorus Width", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f, decimals (4));

    for (int n = 0; n < numOperators; ++n)
    {
        const auto number = juce::String (n + 1);
        addFloat (layout, makeOperatorParamId (n, "attack"), "Attack", 0.0f, 10.0f, 0.001f, 0.35f, 0.05f, decimals (4));
        addFloat (layout, makeOperatorParamId (n, "decay"), "Decay", 0.0f, 30.0f, 0.001f, 0.3f, 0.1f, decimals (4));
        addFloat (layout, makeOperatorParamId (n, "sustain"), "Sustain", 0.0f, 1.0f, 0.001f, 1.0f, 0.8f, decimals (4));
        addFloat (layout, makeOperatorParamId (n, "release"), "Release", 0.0f, 30.0f, 0.001f, 0.3f, 0.5f, decimals (4));
        // Only the first operator starts with a level, so the default patch sounds a single
        // operator.
        addFloat (layout, makeOperatorParamId (n, "level"), "Level", 0.0f, 1.0f, 0.0001f, 0.3f, n == 0 ? 1.0f : 0.0f,
                  decimals (4));
        addFloat (layout, makeOperatorParamId (n, "ratio"), "Ratio", 0.0f, 20.0f, 0.0001f, 1.0f, 1.0f, decimals (4));
        addSwitch (layout, makeOperatorParamId (n, "cancel"), "Cancel " + number, false);
        addFloat (layout, makeOperatorParamId (n, "delay"), "Delay " + number, 0.0f, 10.0f, 0.001f, 1.0f, 0.0f,
                  decimals (2, "s"));
        // The sizes named in the last three entries are the table lengths that setUserWave and
        // applyStateXml accept.
        addChoice (layout, makeOperatorParamId (n, "osc"), "OSC " + number,
                   { "Sine", "Tri", "Saw", "Square", "User (512)", "User (1024)", "User (2048)" });
    }
    for (int n = 0; n < numOperators; ++n)
        addFloat (layout, makeFeedbackParamId (n), "Feedback " + juce::String (n), 0.0f, 1.0f, 0.0001f, 0.3f, 0.0f,
                  decimals (4));
    // An operator has no route to itself; its feedback parameter takes that place. Code that looks
    // up a route must therefore skip equal indices, as applyOpaltoneConversion does.
    for (int m = 0; m < numOperators; ++m)
        for (int n = 0; n < numOperators; ++n)
            if (m != n)
                addSwitch (layout, makeRouteParamId (m, n), "Route", false);
    return layout;
}

Glint12SynthAudioProcessor::Glint12SynthAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createLayout())
{
    // Called for its effect alone: whatever work the first call does is done here and not in
    // runChorus on the audio thread.
    sineTable();
    // The pointers stay valid as long as the parameter tree does, and spare the audio thread a
    // search by id in each block.
    lfoRateValue = parameters.getRawParameterValue ("lfoRate");
    chorusAmountValue = parameters.getRawParameterValue ("chorusAmount");
    chorusWidthValue = parameters.getRawParameterValue ("chorusWidth");
    // The number of voices is numOperators, so changing that constant changes the polyphony too.
    // The synthesiser owns the voices and the sound.
    for (int i = 0; i < numOperators; ++i)
        synth.addVoice (new Glint12Voice (*this, voiceWaves));
    // JUCE's synthesiser starts a note only for a sound that applies to it, so without this one no
    // voice would play.
    synth.addSound (new Glint12Sound());
}

Glint12SynthAudioProcessor::~Glint12SynthAudioProcessor() = default;

void Glint12SynthAudioProcessor::prepareToPlay (double rate, int)
{
    // A rate that is not positive leaves the previous one in place, because the LFO and the chorus
    // calculate with it.
    if (rate > 0.0)
        sampleRate = rate;
    synth.setCurrentPlaybackSampleRate (sampleRate);
    // Clearing the delay lines keeps sound from before the restart out of the new output. The LFO
    // phase is not reset here.
    chorusLeft.fill (0.0f);
    chorusRight.fill (0.0f);
    chorusWriteIndex = 0;
    chorusPhase = 0.0f;
}

// Copies the user waves for the voices when they have changed, without making the audio thread
// wait. If the lock is taken, takenWaveRevision stays behind and the next block tries again.
void Glint12SynthAudioProcessor::takeNewWaves() noexcept
{
    const int revision = userWaveRevision.load (std::memory_order_acquire);
    if (revision == takenWaveRevision)
        return;
    const juce::SpinLock::ScopedTryLockType lock (userWaveLock);
    if (! lock.isLocked())
        return; // a writer is busy: the voices keep the last finished set
    voiceWaves = userWaves;
    // Read again under the lock because a writer may have finished since the first read. Writers
    // raise the count after releasing the lock, so the number noted here cannot run ahead of the
    // tables just copied; at worst the same set is copied twice.
    takenWaveRevision = userWaveRevision.load (std::memory_order_relaxed);
}

void Glint12SynthAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals denormals;
    // The voices add their sound to the buffer, so what the host left in it has to go first.
    buffer.clear();
    takeNewWaves();
    // The controllers are read before rendering, so the last mod wheel value in the block holds
    // for all of it. Controller 121 is MIDI's reset of all controllers and returns the wheel to
    // zero.
    for (const auto event : midi)
    {
        const auto message = event.getMessage();
        if (message.isController())
        {
            if (message.getControllerNumber() == 1)
                modWheel = (float) message.getControllerValue() / 127.0f;
            else if (message.getControllerNumber() == 121)
                modWheel = 0.0f;
        }
    }
    const int numSamples = buffer.getNumSamples();
    synth.renderNextBlock (buffer, midi, 0, numSamples);

    // Moved on after rendering, so the block is rendered with the phase at its start. At 5 Hz and
    // 48 kHz, 512 samples add about 0.053 of a cycle.
    lfoPhase += (double) numSamples * (double) lfoRateValue->load() / sampleRate;
    if (lfoPhase >= 1.0)
    {
        // A long block can span several cycles: 4096 samples at 50 Hz and 48 kHz make about 4.27.
        // All whole cycles leave the phase and are added to lfoCycle.
        const double whole = std::floor (lfoPhase);
        lfoPhase -= whole;
        lfoCycle += (std::int64_t) whole;
    }
    const float amount = chorusAmountValue->load();
    if (amount > 0.001f)
        runChorus (buffer, amount, chorusWidthValue->load());
}

// Mixes each channel with a copy of itself whose delay swings slowly around 3 ms. Width sets the
// swing, at most 2 ms either way, and the two channels swing in opposite directions. Even at
// amount 1 the mix is half delayed and half direct.
void Glint12SynthAudioProcessor::runChorus (juce::AudioBuffer<float>& buffer, float amount, float width) noexcept
{
    const float* sine = sineTable();
    const int channels = std::min (2, buffer.getNumChannels());
    const auto rate = (float) sampleRate;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // The sweep runs at 0.5 Hz, one turn in two seconds, whatever the sample rate.
        chorusPhase += 0.5f / rate;
        if (chorusPhase >= 1.0f)
            chorusPhase -= 1.0f;
        const float x = chorusPhase * (float) sineTableSize;
        const int j = (int) x;
        // Reads between two table entries. The mask lets the last entry blend into the first and
        // needs a table size that is a power of two.
        const float a = sine[j & (sineTableSize - 1)];
        const float s = a + (sine[(j + 1) & (sineTableSize - 1)] - a) * (x - (float) j);
        const float m = width * 0.002f * s;
        for (int c = 0; c < channels; ++c)
        {
            auto& line = c == 0 ? chorusLeft : chorusRight;
            // At full width the delay lies between 1 and 5 ms, which is 48 to 240 samples at 48
            // kHz and far less than the 8192 the line holds.
            const float delay = (0.003f + (c == 0 ? m : -m)) * rate;
            const float in = buffer.getSample (c, i);
            // The input is stored before the delayed sample is read, and saved in a local first
            // because setSample overwrites it in the buffer.
            line[(size_t) chorusWriteIndex] = in;
            // In double and with both taps masked: a float position just
            // under 0 wraps to 8192 itself.
            double pos = (double) chorusWriteIndex - (double) delay;
            // Brings a position before the start of the line round to its end: write index 10 with
            // a delay of 144 gives -134, which becomes 8058.
            pos -= 8192.0 * std::floor (pos / 8192.0);
            const int k = (int) pos;
            const auto t = (float) (pos - (double) k);
            const float d0 = line[(size_t) (k & 8191)];
            const float d = d0 + (line[(size_t) ((k + 1) & 8191)] - d0) * t;
            buffer.setSample (c, i, d * amount * 0.5f + in * (1.0f - amount * 0.5f));
        }
        // Both channels share the write index, so it moves once per frame, after the channel loop.
        chorusWriteIndex = (chorusWriteIndex + 1) & 8191;
    }
}

//==============================================================================
juce::String Glint12SynthAudioProcessor::getVoiceName() const
{
    const juce::SpinLock::ScopedLockType lock (voiceNameLock);
    return voiceName;
}

void Glint12SynthAudioProcessor::setVoiceName (const juce::String& name)
{
    {
        const juce::SpinLock::ScopedLockType lock (voiceNameLock);
        voiceName = name;
    }
    // Raised after the name is stored, so whoever sees the new count and then asks for the name
    // gets the new one.
    ++voiceNameRevision;
}

// Replaces the wave of operator n, counted from 0, and answers false without a change for a bad
// index or length. Size 0 removes the wave and reads nothing from samples; otherwise samples must
// hold size values.
bool Glint12SynthAudioProcessor::setUserWave (int n, const float* samples, int size)
{
    if (n < 0 || n >= numOperators)
        return false;
    if (size != 0 && size != 512 && size != 1024 && size != 2048)
        return false;
    {
        const juce::SpinLock::ScopedLockType lock (userWaveLock);
        auto& table = userWaves.samples[(size_t) n];
        // Zeroing the whole table first keeps the tail of a longer earlier wave from staying
        // behind a shorter one.
        table.fill (0.0f);
        for (int i = 0; i < size; ++i)
            table[(size_t) i] = playableSample (samples[i]);
        userWaves.sizes[(size_t) n] = size;
    }
    // The release here pairs with the acquire in takeNewWaves.
    userWaveRevision.fetch_add (1, std::memory_order_release);
    return true;
}

std::vector<float> Glint12SynthAudioProcessor::getUserWave (int n) const
{
    if (n < 0 || n >= numOperators)
        return {};
    const juce::SpinLock::ScopedLockType lock (userWaveLock);
    const auto& table = userWaves.samples[(size_t) n];
    // Returns just the loaded part of the table, which is empty when the operator has no wave.
    return { table.begin(), table.begin() + userWaves.sizes[(size_t) n] };
}

int Glint12SynthAudioProcessor::getUserWaveSize (int n) const
{
    if (n < 0 || n >= numOperators)
        return 0;
    const juce::SpinLock::ScopedLockType lock (userWaveLock);
    return userWaves.sizes[(size_t) n];
}

//==============================================================================

void Glint12SynthAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    auto state = parameters.copyState();
    // The waves are written afresh from userWaves below, so every older copy in the tree is
    // dropped to keep them from appearing twice.
    for (auto old = state.getChildWithName ("UserWaves"); old.isValid(); old = state.getChildWithName ("UserWaves"))
        state.removeChild (old, nullptr);
    juce::ValueTree waves ("UserWaves");
    {
        const juce::SpinLock::ScopedLockType lock (userWaveLock);
        for (int n = 0; n < numOperators; ++n)
        {
            const int size = userWaves.sizes[(size_t) n];
            if (size <= 0)
                continue;
            juce::MemoryBlock bytes ((size_t) size * 4);
            auto* out = static_cast<char*> (bytes.getData());
            for (int i = 0; i < size; ++i)
            {
                juce::uint32 bits;
                std::memcpy (&bits, &userWaves.samples[(size_t) n][(size_t) i], 4);
                // Samples are stored as little-endian 32-bit floats, so a state also loads on a
                // machine with the other byte order. A wave of 512 samples takes 2048 bytes before
                // the Base64 encoding.
                bits = juce::ByteOrder::swapIfBigEndian (bits);
                std::memcpy (out + 4 * i, &bits, 4);
            }
            juce::ValueTree wave ("Wave");
            wave.setProperty ("op", n, nullptr);
            wave.setProperty ("size", size, nullptr);
            wave.setProperty ("data", bytes.toBase64Encoding(), nullptr);
            waves.appendChild (wave, nullptr);
        }
    }
    if (waves.getNumChildren() > 0)
        state.appendChild (waves, nullptr);
    state.setProperty ("voiceName", getVoiceName(), nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

// Restores waves, name and parameters from a state. A wrong root tag is the only refusal, and it
// comes before anything has changed; a faulty wave is skipped by itself.
bool Glint12SynthAudioProcessor::applyStateXml (const juce::XmlElement& source)
{
    if (! source.getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return false;
    // Works on a copy because waves and name are taken out below. The tag was compared without
    // regard to case, so it is set to the exact type the parameter tree uses.
    juce::XmlElement xml (source);
    xml.setTagName (parameters.state.getType().toString());

    // Filled apart from the live set, so decoding happens without the lock. An operator whose wave
    // is absent or refused does not keep its previous one, and of two valid entries for one
    // operator the later wins.
    UserWaveSet restored;
    if (auto* waves = xml.getChildByName ("UserWaves"))
        for (auto* wave : waves->getChildIterator())
        {
            const int n = wave->getIntAttribute ("op", -1);
            const int size = wave->getIntAttribute ("size", 0);
            if (n < 0 || n >= numOperators || (size != 512 && size != 1024 && size != 2048))
                continue;
            juce::MemoryBlock bytes;
            // The checked decoder: JUCE's own sizes its block from the count
            // before the "." ("2000000000.", "-1.") before reading anything.
            if (! decodeMemoryBlockBase64 (wave->getStringAttribute ("data"), bytes)
                || bytes.getSize() != (size_t) size * 4)
                continue;
            std::array<float, userTableCapacity> table {};
            for (int i = 0; i < size; ++i)
            {
                juce::uint32 bits;
                std::memcpy (&bits, static_cast<const char*> (bytes.getData()) + 4 * i, 4);
                bits = juce::ByteOrder::swapIfBigEndian (bits);
                float sample;
                std::memcpy (&sample, &bits, 4);
                // Limited just as in setUserWave, since a saved state may hold any bit pattern.
                table[(size_t) i] = playableSample (sample);
            }
            restored.samples[(size_t) n] = table;
            restored.sizes[(size_t) n] = size;
        }
    // Waves and name live outside the parameter tree, so they are removed before the rest becomes
    // that tree.
    while (auto* waves = xml.getChildByName ("UserWaves"))
        xml.removeChildElement (waves, true);
    const auto name = xml.getStringAttribute ("voiceName");
    xml.removeAttribute ("voiceName");

    // Tables and name first, then the parameters: whoever hears of a
    // parameter change already finds the restored tables and name.
    {
        const juce::SpinLock::ScopedLockType lock (userWaveLock);
        // The whole set changes in one step under the lock, so takeNewWaves cannot copy a mixture
        // of old and new.
        userWaves = restored;
    }
    userWaveRevision.fetch_add (1, std::memory_order_release);
    setVoiceName (name);

    settleAttributesForValueTree (xml);
    // A parameter the state leaves out takes its default, as replaceState
    // gives it; a value that is no finite number keeps what the parameter
    // holds.
    parameters.replaceState (brimvale::plugins::withParameterValuesFor (
        juce::ValueTree::fromXml (xml), *this, brimvale::plugins::LeftOutParameters::takeDefault));
    return true;
}

// Checks the size before parsing and the parse before applying; false means that nothing was
// changed.
bool Glint12SynthAudioProcessor::restoreState (const void* data, size_t size)
{
    if (! brimvale::plugins::isReadableStateSize (data, (juce::int64) size, (juce::int64) maxStateBytes))
        return false;
    auto xml = parseBinaryXmlSafely (data, size);
    return xml != nullptr && applyStateXml (*xml);
}

void Glint12SynthAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The test also stops a negative size, which would turn into a huge one in the cast. The
    // result is dropped, so an unreadable state leaves the synth as it was.
    if (sizeInBytes > 0)
        restoreState (data, (size_t) sizeInBytes);
}

juce::AudioProcessorEditor* Glint12SynthAudioProcessor::createEditor()
{
    // The caller takes ownership of the editor, as JUCE prescribes.
    return new Glint12SynthAudioProcessorEditor (*this);
}
} // namespace brvl_glint12
