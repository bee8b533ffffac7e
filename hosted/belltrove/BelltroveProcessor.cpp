/*
 * Filters incoming audio through a series of peak filters, the bells, tuned to multiples of a root
 * frequency that keys or the Root parameter set. processBlock() handles the MIDI first, then has
 * updateVoiceFilters() redesign the coefficients whose inputs changed, then renders in chunks and
 * mixes the voices by their envelopes. Voice 0 follows the root; the higher voices are started by
 * keys pressed while another is held. Bell multipliers and mutes are atomics, written by the
 * setters and read when a voice is designed. prepareToPlay() has to come first, since it sizes the
 * filter states.
 */
#include "hosted/belltrove/BelltroveProcessor.h"

#include "hosted/belltrove/BelltroveEditor.h"
#include "hosting/FiniteParameterValues.h"
#include "hosting/ParameterTreeGuard.h"

#include <algorithm>
#include <cmath>

namespace brvl_belltrove
{
namespace
{
// Equal temperament with note 69 at 440 Hz: note 57, twelve lower, gives 220 Hz.
double noteFrequency (int note) noexcept { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Partials as ratio to the root and level, in the order of acousticShapeNames(), so the two lists
// have to change together. The tables are built on the first call and stay, which keeps the
// returned reference valid. An index out of range gets table 0.
const std::vector<ShapePartial>& shapeTable (int shape)
{
    static const std::vector<ShapePartial> tables[numAcousticShapes] = {
        { { 1.0f, 1.0f }, { 2.756f, 0.55f }, { 5.404f, 0.3f }, { 8.933f, 0.15f }, { 13.34f, 0.08f },
          { 18.64f, 0.04f }, { 24.81f, 0.025f }, { 31.81f, 0.016f }, { 39.63f, 0.01f }, { 48.29f, 0.006f } },
        { { 0.5f, 0.55f }, { 1.0f, 1.0f }, { 1.19f, 0.55f }, { 1.5f, 0.6f }, { 2.0f, 0.85f }, { 2.4f, 0.35f },
          { 3.0f, 0.35f }, { 4.0f, 0.28f }, { 5.33f, 0.2f }, { 6.0f, 0.16f }, { 8.0f, 0.11f }, { 10.4f, 0.07f },
          { 13.3f, 0.045f }, { 17.0f, 0.03f } },
        { { 1.0f, 1.0f }, { 2.81f, 0.75f }, { 3.85f, 0.65f }, { 5.28f, 0.6f }, { 5.98f, 0.55f }, { 8.32f, 0.45f },
          { 9.75f, 0.4f }, { 11.13f, 0.35f }, { 12.44f, 0.3f }, { 14.62f, 0.24f }, { 16.85f, 0.18f },
          { 19.2f, 0.13f }, { 21.9f, 0.09f }, { 24.7f, 0.06f } },
        { { 1.0f, 1.0f }, { 4.0f, 0.45f }, { 9.2f, 0.12f }, { 16.8f, 0.05f }, { 26.4f, 0.022f }, { 38.1f, 0.01f } },
        { { 1.0f, 1.0f }, { 3.0f, 0.2f }, { 6.0f, 0.1f }, { 10.0f, 0.16f }, { 15.0f, 0.05f }, { 21.0f, 0.025f } },
    };
    return tables[shape >= 1 && shape < numAcousticShapes ? shape : 0];
}
} // namespace

juce::StringArray acousticShapeNames() { return { "Beam", "Bell", "Plate", "Vibraphone", "Marimba" }; }

//==============================================================================
BelltroveAudioProcessor::BelltroveAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", [this] {
          juce::AudioProcessorValueTreeState::ParameterLayout layout;
          // A typed value reads as JUCE reads it (the leading number, "440 Hz"
          // is 440); only a text that reads as a non-finite number ("nan",
          // "inf", "1e999") keeps the value, since that would pass every
          // clamp into the raw parameter value.
          auto attributes = [this] (const juce::String& id) {
              // The inner lambda outlives this one, so it copies id. It looks the parameter up
              // when a text is read and not now, because apvts is still being constructed from
              // this very layout.
              return juce::AudioParameterFloatAttributes().withValueFromStringFunction (
                  brimvale::plugins::leadingNumberOrCurrent ([this, id] {
                      auto* p = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (id));
                      return p != nullptr ? p->get() : 0.0f;
                  }));
          };
          // A skew below 1 gives the low end more of the travel. Root's default of 110 Hz is 0.045
          // of the way from 20 to 2000, and with the skew of 0.3 it sits at about 0.40.
          const auto floatParam = [&] (const char* id, const char* name, float lo, float hi, float interval,
                                       float skew, float def) {
              layout.add (std::make_unique<juce::AudioParameterFloat> (
                  juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (lo, hi, interval, skew), def,
                  attributes (id)));
          };
          floatParam ("root", "Root", 20.0f, 2000.0f, 0.01f, 0.3f, 110.0f);
          floatParam ("level", "Level", -24.0f, 48.0f, 0.01f, 1.0f, 12.0f);
          floatParam ("lowpass", "Low Pass", 0.2f, 1.0f, 0.001f, 1.0f, 0.2f);
          floatParam ("q", "Q", 10.0f, 50.0f, 0.01f, 0.4f, 20.0f);
          layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "amount", 1 }, "Amount", 1, 128, 64));
          floatParam ("glide", "Glide", 0.0f, 2.0f, 0.001f, 1.0f, 0.0f);
          layout.add (
              std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "polyphony", 1 }, "Polyphony", 1, 12, 12));
          floatParam ("attack", "Attack", 0.0f, 2.0f, 0.001f, 0.4f, 0.03f);
          floatParam ("decay", "Decay", 0.0f, 2.0f, 0.001f, 0.4f, 0.1f);
          floatParam ("sustain", "Sustain", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f);
          floatParam ("release", "Release", 0.0f, 3.0f, 0.001f, 0.4f, 0.2f);
          layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "adsrEnabled", 1 },
                                                                  "ADSR Enabled", false));
          floatParam ("wavetablePosition", "Position", 0.0f, 1.0f, 0.0001f, 1.0f, 0.0f);
          layout.add (std::make_unique<juce::AudioParameterChoice> (
              juce::ParameterID { "wavetableMode", 1 }, "Mode",
              juce::StringArray { "Wavetable to Volume", "Wavetable to Filter Position", "Wavetable to Both" }, 0));
          return layout;
      }())
{
    // The typed pointers are looked up once, so rendering needs no search by name. A cast gives
    // null if an ID or a type here differs from the layout above, and later code uses the pointers
    // unchecked; the assertion below catches that in debug builds.
    const auto floatOf = [this] (const char* id) { return dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (id)); };
    rootParam = floatOf ("root");
    levelParam = floatOf ("level");
    lowpassParam = floatOf ("lowpass");
    qParam = floatOf ("q");
    glideParam = floatOf ("glide");
    attackParam = floatOf ("attack");
    decayParam = floatOf ("decay");
    sustainParam = floatOf ("sustain");
    releaseParam = floatOf ("release");
    positionParam = floatOf ("wavetablePosition");
    amountParam = dynamic_cast<juce::AudioParameterInt*> (apvts.getParameter ("amount"));
    polyphonyParam = dynamic_cast<juce::AudioParameterInt*> (apvts.getParameter ("polyphony"));
    adsrParam = dynamic_cast<juce::AudioParameterBool*> (apvts.getParameter ("adsrEnabled"));
    modeParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter ("wavetableMode"));
    jassert (rootParam && levelParam && lowpassParam && qParam && glideParam && attackParam && decayParam
             && sustainParam && releaseParam && positionParam && amountParam && polyphonyParam && adsrParam
             && modeParam);

    for (int i = 0; i < maxBells; ++i)
    {
        bellVolumeMultipliers[(size_t) i].store (1.0f);
        bellFrequencyMultipliers[(size_t) i].store (1.0f);
        bellManualMutes[(size_t) i].store (false);
        displayFrequency[(size_t) i].store (0.0f);
        displayGainDb[(size_t) i].store (0.0f);
    }
    for (auto& f : extraFrequency)
        f.store (0.0f);
    for (auto& voice : voices)
        voice.envelope.setParameters ({ 0.1f, 0.1f, 1.0f, 0.1f });
    // Both start at the parameter's value, so the first updateVoiceFilters() does not take it for
    // a move of the knob.
    lastRoot = lastParamRoot = rootParam->get();
    playedRoot.store (lastRoot);

    apvts.addParameterListener ("wavetablePosition", this);
    apvts.addParameterListener ("wavetableMode", this);
    startTimerHz (30);
}

BelltroveAudioProcessor::~BelltroveAudioProcessor()
{
    // The timer stops first, so that no callback runs while the rest is taken down.
    stopTimer();
    apvts.removeParameterListener ("wavetablePosition", this);
    apvts.removeParameterListener ("wavetableMode", this);
}

juce::AudioProcessorEditor* BelltroveAudioProcessor::createEditor() { return new BelltroveAudioProcessorEditor (*this); }

// Judges the main output alone; the input layout has no say here.
bool BelltroveAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

//==============================================================================
float BelltroveAudioProcessor::getBellVolumeMultiplier (int i) const noexcept
{
    return i >= 0 && i < maxBells ? bellVolumeMultipliers[(size_t) i].load() : 1.0f;
}

// Non-finite values are turned away before the clamp, because a NaN compares false with both
// limits and would pass through it. Indices out of range are ignored here, and the getter answers
// them with the neutral 1.
void BelltroveAudioProcessor::setBellVolumeMultiplier (int i, float v) noexcept
{
    if (i < 0 || i >= maxBells || ! std::isfinite (v))
        return;
    bellVolumeMultipliers[(size_t) i].store (juce::jlimit (0.0f, 2.0f, v));
    bellArraysChanged();
}

float BelltroveAudioProcessor::getBellFrequencyMultiplier (int i) const noexcept
{
    return i >= 0 && i < maxBells ? bellFrequencyMultipliers[(size_t) i].load() : 1.0f;
}

void BelltroveAudioProcessor::setBellFrequencyMultiplier (int i, float v) noexcept
{
    if (i < 0 || i >= maxBells || ! std::isfinite (v))
        return;
    bellFrequencyMultipliers[(size_t) i].store (juce::jlimit (0.5f, 2.0f, v));
    bellArraysChanged();
}

bool BelltroveAudioProcessor::isBellMuted (int i) const noexcept
{
    return i >= 0 && i < maxBells && bellManualMutes[(size_t) i].load();
}

void BelltroveAudioProcessor::setBellMuted (int i, bool muted) noexcept
{
    if (i < 0 || i >= maxBells)
        return;
    bellManualMutes[(size_t) i].store (muted);
    bellArraysChanged();
}

// Bell i stands at harmonic i + 1, so the odd indices are the even harmonics. The switch writes
// their mutes both ways: switching off also clears mutes on those bells that were set by hand.
void BelltroveAudioProcessor::setSquareWave (bool on) noexcept
{
    squareWave.store (on);
    for (int i = 1; i < maxBells; i += 2)
        bellManualMutes[(size_t) i].store (on);
    bellArraysChanged();
}

void BelltroveAudioProcessor::resetBellFrequencies() noexcept
{
    for (auto& m : bellFrequencyMultipliers)
        m.store (1.0f);
    bellArraysChanged();
}

const std::vector<ShapePartial>& BelltroveAudioProcessor::getAcousticShapeTable (int shape) { return shapeTable (shape); }

// A multiplier is relative to the bell's own harmonic, so the ratio is divided by i + 1. In table
// 0 the second partial, 2.756, gives 1.378, and its level of 0.55 gives a volume of 0.715. The
// fourth, 8.933 / 4 = 2.23, is held at 2, so that bell sounds at 8 times the root. Bells past the
// table's end keep their plain harmonic at 0.02, about -34 dB. Mutes are left alone.
void BelltroveAudioProcessor::applyAcousticShape (int shape) noexcept
{
    const auto& table = shapeTable (shape);
    for (int i = 0; i < maxBells; ++i)
    {
        float frequency = 1.0f, volume = 0.02f;
        if (i < (int) table.size())
        {
            frequency = juce::jlimit (0.5f, 2.0f, table[(size_t) i].ratio / (float) (i + 1));
            volume = juce::jlimit (0.0f, 2.0f, table[(size_t) i].level * 1.3f);
        }
        bellFrequencyMultipliers[(size_t) i].store (frequency);
        bellVolumeMultipliers[(size_t) i].store (volume);
    }
    bellArraysChanged();
}

// 0 stands for a silent voice, and also for voice 0, which is not an extra voice.
float BelltroveAudioProcessor::getExtraVoiceFrequency (int voice) const noexcept
{
    return voice >= 1 && voice < numVoices ? extraFrequency[(size_t) voice].load() : 0.0f;
}

int BelltroveAudioProcessor::getNumSoundingExtraVoices() const noexcept
{
    int n = 0;
    for (int v = 1; v < numVoices; ++v)
        n += extraFrequency[(size_t) v].load() > 0.0f ? 1 : 0;
    return n;
}

//==============================================================================
int BelltroveAudioProcessor::polyphonyCount() const noexcept { return juce::jlimit (1, numVoices, polyphonyParam->get()); }
// Held to the array size, since the count is used as a loop bound without a further check.
int BelltroveAudioProcessor::amountCount() const noexcept { return juce::jlimit (1, maxBells, amountParam->get()); }

// Without ADSR the attack knob still counts, while the other stages are fixed: full level as long
// as the key is held, then a release of 30 ms. Non-finite and negative values become 0 before they
// reach the envelope.
juce::ADSR::Parameters BelltroveAudioProcessor::envelopeParameters (bool adsr) const noexcept
{
    const auto positive = [] (float v) { return std::isfinite (v) ? std::max (v, 0.0f) : 0.0f; };
    juce::ADSR::Parameters p;
    p.attack = positive (attackParam->get());
    if (adsr)
    {
        p.decay = positive (decayParam->get());
        p.sustain = juce::jlimit (0.0f, 1.0f, positive (sustainParam->get()));
        p.release = positive (releaseParam->get());
    }
    else
    {
        p.decay = 0.0f;
        p.sustain = 1.0f;
        p.release = 0.03f;
    }
    return p;
}

// Brings the voices, glide and filters to a known silent start. The bell states are resized here,
// so that rendering never has to allocate them.
void BelltroveAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    preparedChannels = juce::jlimit (1, 2, getTotalNumInputChannels());
    if (bellStates.size() != (size_t) numVoices)
        bellStates.resize ((size_t) numVoices);
    for (auto& voice : bellStates)
        for (auto& channel : voice)
            channel.fill ({});

    numHeldNotes = 0;
    const float root = rootParam->get();
    rootGlide.reset (0);
    rootGlide.setCurrentAndTargetValue (root);
    lastRoot = lastParamRoot = root;
    playedRoot.store (root);
    for (size_t v = 0; v < voices.size(); ++v)
    {
        auto& voice = voices[v];
        voice.note = -1;
        voice.active = false;
        voice.stamp = 0;
        voice.frequency = 110.0f;
        voice.envelope.setSampleRate (sampleRate);
        voice.envelope.reset();
        // An empty key makes the next design run even if the parameters are unchanged, which
        // matters as the sample rate may be another one.
        voice.designed = {};
        extraFrequency[v].store (0.0f);
    }
    noteCounter = 0;
    // The mix gain follows the number of voices over 15 ms, 720 samples at 48 kHz, so that voices
    // coming and going do not click.
    outputNormaliser.reset ((int) std::floor (0.015 * sampleRate));
    outputNormaliser.setCurrentAndTargetValue (1.0f);
    // 0 samples: designs the root voice without moving the glide on.
    updateVoiceFilters (0);
}

//==============================================================================
void BelltroveAudioProcessor::removeHeldNote (int note) noexcept
{
    // Closes the gap in place and keeps the order, so the last entry stays the newest held key:
    // 60, 64, 67 without 64 becomes 60, 67. The write index never passes the read index, so
    // nothing unread is overwritten.
    int kept = 0;
    for (int i = 0; i < numHeldNotes; ++i)
        if (heldNotes[(size_t) i] != note)
            heldNotes[(size_t) kept++] = heldNotes[(size_t) i];
    numHeldNotes = kept;
}

void BelltroveAudioProcessor::handleMidiMessage (const juce::uint8* data, int size)
{
    // Read from the raw bytes: a MidiMessage of a long system message would
    // allocate.
    if (size < 3)
        return;
    // Masking off the low nibble makes keys on all MIDI channels count alike.
    const int status = data[0] & 0xf0;
    const int n = data[1] & 0x7f;
    // By the MIDI standard a note-on with velocity 0 is a note-off.
    const bool noteOn = status == 0x90 && data[2] > 0;
    const bool noteOff = status == 0x80 || (status == 0x90 && data[2] == 0);
    if (noteOn)
    {
        const float f = (float) noteFrequency (n);
        // Taken before the list changes, or the new key would count itself as one already held.
        // Removing the note before adding it moves a repeated key to the newest place instead of
        // listing it twice.
        const bool legato = numHeldNotes > 0;
        removeHeldNote (n);
        // With the list full the key still sets the root; it just cannot be returned to later.
        if (numHeldNotes < (int) heldNotes.size())
            heldNotes[(size_t) numHeldNotes++] = n;
        setRootFromNote (f, legato);
        const bool adsr = adsrOn();
        if (adsr)
        {
            auto& root = voices[0].envelope;
            root.setParameters (envelopeParameters (true));
            // A key added to held ones leaves the root envelope running, so legato playing does
            // not restart the attack. If that envelope has already ended, it starts anyway.
            if (! legato || ! root.isActive())
                root.noteOn();
        }
        if (legato)
            startExtraVoice (n, f);
    }
    else if (noteOff)
    {
        removeHeldNote (n);
        // The root falls back to the newest key still held: with 60 held, pressing and releasing
        // 64 brings it back to 60. It counts as legato, so in single-voice mode it glides there.
        if (numHeldNotes > 0)
            setRootFromNote ((float) noteFrequency (heldNotes[(size_t) numHeldNotes - 1]), true);
        else if (adsrOn())
            voices[0].envelope.noteOff();
        releaseExtraVoices (n);
    }
    else if (status == 0xb0 && (n == 120 || n == 123))
    {
        // Controllers 120 and 123, all sound off and all notes off, are treated alike: no release,
        // the envelopes go straight to idle.
        numHeldNotes = 0;
        voices[0].envelope.reset();
        for (int v = 1; v < numVoices; ++v)
            silenceExtraVoice (voices[(size_t) v]);
    }
}

// The voice's index is worked out from its address, so the reference has to be an element of
// voices and not a copy.
void BelltroveAudioProcessor::silenceExtraVoice (BellVoice& voice)
{
    voice.note = -1;
    voice.active = false;
    voice.envelope.reset();
    extraFrequency[(size_t) (&voice - voices.data())].store (0.0f);
}

void BelltroveAudioProcessor::setRootFromNote (float f, bool legato)
{
    // The value itself is an atomic; its listeners lock and post messages,
    // so they are told on the message thread.
    const auto& range = rootParam->getNormalisableRange();
    // Clamped to the parameter's range first: note 127, about 12544 Hz, plays as 2000 Hz.
    // setValue() stores the value without telling the host or the listeners; the flag below leaves
    // that to the timer.
    static_cast<juce::AudioProcessorParameter*> (rootParam)
        ->setValue (range.convertTo0to1 (juce::jlimit (range.start, range.end, f)));
    rootToTell.store (true);
    // Read back, because the parameter may have rounded the value. With exactly this value in both
    // members updateVoiceFilters() sees no outside change; otherwise it would jump to the target
    // and cut off the glide started below.
    const float r = rootParam->get();
    lastRoot = lastParamRoot = r;
    playedRoot.store (r);
    if (legato && polyphonyCount() == 1)
    {
        const float glide = glideParam->get();
        const int steps = (int) std::floor ((std::isfinite (glide) ? std::max (glide, 0.0f) : 0.0f) * sampleRate);
        // Read before the reset, which puts the current value on the old target. Starting from
        // here lets a new key take over in the middle of a glide. Half a second at 48 kHz is 24000
        // steps.
        const float from = rootGlide.getCurrentValue();
        rootGlide.reset (steps);
        rootGlide.setCurrentAndTargetValue (from);
        rootGlide.setTargetValue (r);
    }
    else
    {
        rootGlide.setCurrentAndTargetValue (r);
    }
}

void BelltroveAudioProcessor::writeFollowedRoot()
{
    // The exchange clears the flag in the same step as it reads it, so a key that comes in between
    // is told on the next tick. Several keys within one tick give a single message with the latest
    // value.
    if (rootToTell.exchange (false))
    {
        auto& root = static_cast<juce::AudioProcessorParameter&> (*rootParam);
        root.sendValueChangedMessageToListeners (root.getValue());
    }
}

void BelltroveAudioProcessor::timerCallback() { writeFollowedRoot(); }

void BelltroveAudioProcessor::startExtraVoice (int note, float f)
{
    // Polyphony counts the root voice, so p leaves the extra voices 1 to p - 1, and none at 1.
    const int p = polyphonyCount();
    if (p == 1)
        return;
    int chosen = -1;
    for (int v = 1; v < p && chosen < 0; ++v)
        if (! voices[(size_t) v].active)
            chosen = v;
    if (chosen < 0)
    {
        // No free voice: the one started longest ago is taken over. With a polyphony of 4 and the
        // stamps 7, 5, 6 on voices 1 to 3, voice 2 is chosen. Voices still fading out count as
        // busy too.
        chosen = 1;
        for (int v = 2; v < p; ++v)
            if (voices[(size_t) v].stamp < voices[(size_t) chosen].stamp)
                chosen = v;
    }
    auto& voice = voices[(size_t) chosen];
    voice.note = note;
    voice.active = true;
    voice.stamp = ++noteCounter;
    voice.frequency = f;
    extraFrequency[(size_t) chosen].store (f);
    voice.envelope.setParameters (envelopeParameters (adsrOn()));
    voice.envelope.noteOn();
}

void BelltroveAudioProcessor::releaseExtraVoices (int note)
{
    // Looks through all extra voices, whatever the polyphony is now.
    for (int v = 1; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t) v];
        if (voice.active && voice.note == note)
        {
            // -1 marks the voice as released. It stays active and keeps its frequency until its
            // envelope has ended, when processBlock() frees it.
            voice.note = -1;
            voice.envelope.noteOff();
        }
    }
}

//==============================================================================
void BelltroveAudioProcessor::updateVoiceFilters (int numSamples)
{
    // Root moved by the user, the host or a stage module: the voice jumps
    // there. The write that follows a played key is the root the voice
    // already plays, so it changes nothing.
    const float p = rootParam->get();
    if (p != lastParamRoot)
    {
        lastParamRoot = p;
        if (std::abs (p - lastRoot) > 0.0001f && std::isfinite (p))
        {
            lastRoot = p;
            playedRoot.store (p);
            rootGlide.setCurrentAndTargetValue (p);
        }
    }
    // The glide advances by a whole block at once and the filters are designed for its value at
    // the end, so the pitch moves in steps of one block.
    if (numSamples >= 1)
        rootGlide.skip (numSamples);
    updateBellCoefficients (0, rootGlide.getCurrentValue());

    const int poly = polyphonyCount();
    for (int j = 1; j < numVoices; ++j)
    {
        auto& voice = voices[(size_t) j];
        // After the polyphony was turned down, the voices beyond it stop at once: from 12 to 4,
        // voices 4 to 11 are silenced.
        if (j > poly - 1 && voice.active)
        {
            silenceExtraVoice (voice);
        }
        else if (voice.active)
        {
            updateBellCoefficients (j, voice.frequency);
        }
    }
}

// Designs one voice's bells for the frequency f. The key gathers what the design depends on, and
// an equal key ends the call, so a steady sound costs one comparison per voice and block. Whatever
// is added to the formulas below has to go into the key as well, or changing it would not be
// heard.
void BelltroveAudioProcessor::updateBellCoefficients (int v, float f)
{
    auto& voice = voices[(size_t) v];
    BellVoice::Key key;
    key.frequency = f;
    key.count = amountCount();
    key.level = levelParam->get();
    key.lowpass = lowpassParam->get();
    key.q = qParam->get();
    key.generation = bellGeneration.load();
    key.rate = sampleRate;
    if (key == voice.designed)
        return;
    voice.designed = key;
    designCount.fetch_add (1, std::memory_order_relaxed);

    const int count = key.count;
    const double level = std::isfinite (key.level) ? key.level : 12.0;
    // Gain in dB taken off by the last bell, shared out linearly over the bells: -7.2 at a Low
    // Pass of 0.2 and -36 at 1.0.
    const double tilt = -36.0 * (std::isfinite (key.lowpass) ? key.lowpass : 0.2);
    const double q0 = std::isfinite (key.q) ? key.q : 20.0;
    // Keeps the bells 5 % below half the sample rate. At 32 kHz this means 15200 Hz; at 44.1 kHz
    // it is 20947 Hz and the 20000 Hz limit below comes first.
    const double limit = sampleRate * 0.5 * 0.95;
    for (int i = 0; i < count; ++i)
    {
        const double u = (double) bellFrequencyMultipliers[(size_t) i].load() * ((double) (i + 1) * (double) f);
        double gainDb = -100.0;
        // NaN fails every comparison, so it is bypassed too.
        const bool inRange = u < limit && u >= 10.0 && u <= 20000.0;
        if (! inRange || bellManualMutes[(size_t) i].load())
        {
            // A bypassed bell passes its input on unchanged, and the display gets -100 dB for it.
            voice.bypassed[(size_t) i] = true;
            voice.coefficients[(size_t) i] = {};
        }
        else
        {
            // The bell's place in the row, from 0 for the first to 1 for the last; a single bell
            // gets 0 rather than a division by zero. The filters grow narrower along it, up to 2.5
            // times Q for the last one, 50 at the default 20.
            const double d = count > 1 ? (double) i / (double) (count - 1) : 0.0;
            const double qi = q0 * (1.0 + 1.5 * d);
            float volume = bellVolumeMultipliers[(size_t) i].load();
            if (! std::isfinite (volume))
                volume = 1.0f;
            // At the defaults (level 12, Low Pass 0.2, volume 1) the first bell gets 12 dB and the
            // last 12 - 7.2 - 6 = -1.2 dB. The volume is kept at 0.0001 or above, so a volume of 0
            // gives -80 dB and not the logarithm of 0.
            gainDb = 20.0 * std::log10 (std::max ((double) volume, 0.0001)) + tilt * d + level - 6.0 * d;
            gainDb = std::min (gainDb, maxBellGainDb);
            // At or below -100 dB the design's own floor (-100 dB) holds: a
            // factor of 0 would divide by zero and latch the chain at NaN.
            const double g = gainDb > -100.0 ? std::pow (10.0, gainDb * 0.05) : 0.0;
            voice.coefficients[(size_t) i] = brimvale::filtermath::peakCoefficients (sampleRate, u, qi, g);
            voice.bypassed[(size_t) i] = false;
        }
        // The display shows the root voice; the extra voices must not write over it.
        if (v == 0)
        {
            displayFrequency[(size_t) i].store ((float) u);
            displayGainDb[(size_t) i].store ((float) gainDb);
        }
    }
    if (v == 0)
        displayBellCount.store (count);
}

//==============================================================================
void BelltroveAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);
    // Not prepared yet: there are no filter states to run on, so the block comes out silent.
    if (bellStates.size() != (size_t) numVoices)
    {
        buffer.clear();
        return;
    }
    // Events are handled ahead of the audio and their positions in the block are not used, so a
    // key takes effect from the block's first sample.
    for (const auto event : midi)
        handleMidiMessage (event.data, event.numBytes);
    scanOnAudioThread();
    updateVoiceFilters (numSamples);

    const int channels = std::min ({ buffer.getNumChannels(), preparedChannels, 2 });
    const bool adsr = adsrOn();
    // Read after updateVoiceFilters(), which has just brought the root voice's design, and with it
    // this count, up to date.
    const int count = displayBellCount.load();
    float* const* data = buffer.getArrayOfWritePointers();
    for (int start = 0; start < numSamples; start += chunk)
        renderChunk (data, channels, start, std::min (chunk, numSamples - start), adsr, count);

    for (int v = 1; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t) v];
        // The note has to be -1 as well, so that a voice whose key is still down is not freed.
        if (voice.active && voice.note == -1 && ! voice.envelope.isActive())
            silenceExtraVoice (voice);
    }
}

// Renders one stretch of at most chunk samples: envelopes first, then the gain, then the filters,
// and last the output. The envelopes are stepped once per sample into a buffer that both channels
// share; stepping them per channel would run them at double speed in stereo.
void BelltroveAudioProcessor::renderChunk (float* const* channels, int numChannels, int start, int length, bool adsr,
                                           int count)
{
    bool sounding[numVoices] {};
    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t) v];
        auto& e = envelopeValues[(size_t) v];
        // Without ADSR the root voice is open all the time, so the input is filtered even when no
        // key is down.
        if (v == 0 && ! adsr)
            std::fill (e.begin(), e.begin() + length, 1.0f);
        else if (v == 0 || voice.active)
            for (int s = 0; s < length; ++s)
                e[(size_t) s] = voice.envelope.getNextSample();
        else
            std::fill (e.begin(), e.begin() + length, 0.0f);
        for (int s = 0; s < length && ! sounding[v]; ++s)
            sounding[v] = e[(size_t) s] > 0.0f;
    }
    for (int s = 0; s < length; ++s)
    {
        float total = 0.0f;
        for (int v = 0; v < numVoices; ++v)
            total += envelopeValues[(size_t) v][(size_t) s];
        // The sum of the envelopes measures how much is sounding, and its square root evens out
        // the loudness: three voices at full level give a gain of 1 / sqrt (3), about 0.58. The
        // floor of 1 stops a single quiet voice from being turned up.
        total = std::max (1.0f, total);
        if (! juce::approximatelyEqual (total, outputNormaliser.getTargetValue()))
            outputNormaliser.setTargetValue (total);
        mixGain[(size_t) s] = 1.0f / std::sqrt (outputNormaliser.getNextValue());
    }

    // The voices are summed apart from the channel data, because each lane still has to read the
    // unfiltered input there.
    for (int ch = 0; ch < numChannels; ++ch)
        std::fill (mixed[(size_t) ch].begin(), mixed[(size_t) ch].begin() + length, 0.0f);

    // Every sounding chain (voice and channel) in SSE lanes, eight at a time
    // (two registers whose chains run side by side), four when fewer are left.
    Lane lanes[numVoices * 2];
    int numLanes = 0;
    for (int v = 0; v < numVoices; ++v)
        if (sounding[v])
            for (int ch = 0; ch < numChannels; ++ch)
                lanes[numLanes++] = { v, ch };
    for (int i = 0; i < numLanes;)
    {
        const int left = numLanes - i;
        // Three voices in stereo make 6 lanes and run as one group of two registers. Five voices
        // make 10 lanes: a group of 8, then one of 2 in a single register.
        if (left > 4)
        {
            runLanes<2> (lanes + i, std::min (8, left), channels, start, length, count);
            i += std::min (8, left);
        }
        else
        {
            runLanes<1> (lanes + i, left, channels, start, length, count);
            i += left;
        }
    }
    // Overwrites the input now that the lanes have read it; no dry signal is mixed in.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int s = 0; s < length; ++s)
            channels[ch][start + s] = mixed[(size_t) ch][(size_t) s] * mixGain[(size_t) s];
}

// Runs up to 4 * Registers chains side by side, one voice and channel per lane. The bells are in
// series: each one reads x, writes its output back there, and the next bell takes it up.
template <int Registers>
void BelltroveAudioProcessor::runLanes (const Lane* lanes, int numLanes, float* const* channels, int start,
                                        int length, int count)
{
    // The same arithmetic as one chain at a time (TDF-II, no fused steps), so
    // the result does not depend on how the chains were grouped.
    // A chain whose weight is 0 at a sample is not run there: its states
    // stay as they were, so a voice that ends or starts inside the chunk
    // does not take in the samples it does not sound on.
    constexpr int width = 4 * Registers;
    // A row is 4 or 8 floats wide, so with the array aligned to 16 bytes every row is aligned too,
    // as the aligned loads need. Lanes left over in a group stay 0 in both input and weight.
    alignas (16) float x[chunk][width] {};
    alignas (16) float w[chunk][width] {};
    for (int s = 0; s < length; ++s)
        for (int l = 0; l < numLanes; ++l)
        {
            x[s][l] = channels[lanes[l].channel][start + s];
            w[s][l] = envelopeValues[(size_t) lanes[l].voice][(size_t) s];
        }

    for (int b = 0; b < count; ++b)
    {
        alignas (16) float b0[width], b1[width] {}, b2[width] {}, a1[width] {}, a2[width] {}, z1[width] {},
            z2[width] {};
        // b0 = 1 with the other values 0 makes a filter that returns its input. Bypassed and
        // unused lanes keep these values, so they can run along with the others without a branch.
        std::fill (b0, b0 + width, 1.0f);
        bool any = false;
        for (int l = 0; l < numLanes; ++l)
        {
            const auto& voice = voices[(size_t) lanes[l].voice];
            if (voice.bypassed[(size_t) b])
                continue;
            any = true;
            const auto& c = voice.coefficients[(size_t) b];
            b0[l] = c.b0;
            b1[l] = c.b1;
            b2[l] = c.b2;
            a1[l] = c.a1;
            a2[l] = c.a2;
            const auto& st = bellStates[(size_t) lanes[l].voice][(size_t) lanes[l].channel][(size_t) b];
            z1[l] = st.z1;
            z2[l] = st.z2;
        }
        // Bypassed in all lanes: the samples in x are already what the next bell needs.
        if (! any)
            continue;
        __m128 B0[Registers], B1[Registers], B2[Registers], A1[Registers], A2[Registers], Z1[Registers], Z2[Registers];
        for (int r = 0; r < Registers; ++r)
        {
            B0[r] = _mm_load_ps (b0 + 4 * r);
            B1[r] = _mm_load_ps (b1 + 4 * r);
            B2[r] = _mm_load_ps (b2 + 4 * r);
            A1[r] = _mm_load_ps (a1 + 4 * r);
            A2[r] = _mm_load_ps (a2 + 4 * r);
            Z1[r] = _mm_load_ps (z1 + 4 * r);
            Z2[r] = _mm_load_ps (z2 + 4 * r);
        }
        const __m128 zero = _mm_setzero_ps();
        // Samples outside, registers inside: each sample needs the state left by the one before,
        // while the registers do not depend on each other and can overlap in the processor.
        for (int s = 0; s < length; ++s)
            for (int r = 0; r < Registers; ++r)
            {
                const __m128 in = _mm_load_ps (x[s] + 4 * r);
                // All bits set where the lane's weight is above 0. The and / andnot pairs below
                // use it to take the new state there and keep the old one elsewhere. The output is
                // written either way, but the mix skips samples of weight 0.
                const __m128 run = _mm_cmpgt_ps (_mm_load_ps (w[s] + 4 * r), zero);
                const __m128 y = _mm_add_ps (_mm_mul_ps (B0[r], in), Z1[r]);
                // Needs the old second state, so it is worked out before Z2 is replaced.
                const __m128 z1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (B1[r], in), _mm_mul_ps (A1[r], y)), Z2[r]);
                const __m128 z2 = _mm_sub_ps (_mm_mul_ps (B2[r], in), _mm_mul_ps (A2[r], y));
                Z1[r] = _mm_or_ps (_mm_and_ps (run, z1), _mm_andnot_ps (run, Z1[r]));
                Z2[r] = _mm_or_ps (_mm_and_ps (run, z2), _mm_andnot_ps (run, Z2[r]));
                _mm_store_ps (x[s] + 4 * r, y);
            }
        for (int r = 0; r < Registers; ++r)
        {
            _mm_store_ps (z1 + 4 * r, Z1[r]);
            _mm_store_ps (z2 + 4 * r, Z2[r]);
        }
        for (int l = 0; l < numLanes; ++l)
            if (! voices[(size_t) lanes[l].voice].bypassed[(size_t) b])
            {
                auto& st = bellStates[(size_t) lanes[l].voice][(size_t) lanes[l].channel][(size_t) b];
                st.z1 = z1[l];
                st.z2 = z2[l];
            }
    }

    for (int l = 0; l < numLanes; ++l)
    {
        const int v = lanes[l].voice, ch = lanes[l].channel;
        bool finite = true;
        // Samples of weight 0 are left out, since they are neither mixed nor taken into the
        // states. The reset below covers a single voice and channel, whose part of this chunk is
        // dropped while the other chains go on.
        for (int s = 0; s < length; ++s)
            finite = finite && (w[s][l] <= 0.0f || std::isfinite (x[s][l]));
        // A sample that is not a number would stay in the bells for good:
        // that chain starts again from silence.
        if (! finite)
        {
            bellStates[(size_t) v][(size_t) ch].fill ({});
            continue;
        }
        // Weights the chain by its voice's envelope and adds it to its channel; renderChunk()
        // applies the common gain afterwards.
        const auto& e = envelopeValues[(size_t) v];
        auto& m = mixed[(size_t) ch];
        for (int s = 0; s < length; ++s)
            if (e[(size_t) s] > 0.0f)
                m[(size_t) s] += e[(size_t) s] * x[s][l];
    }
}
} // namespace brvl_belltrove
