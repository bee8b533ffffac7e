/*
 * Turns parameters, MIDI and a loaded sample into sound. Each block, the processor copies its
 * parameters into one settings struct, takes over any newly published sample as a plain view,
 * clears the buffer and lets the synthesiser mix the voices into it. The voices keep a const
 * reference to the processor and read settings and view through it, so both have to be current
 * before the synthesiser runs. Samples are decoded, cut to one channel, clipped and then published
 * for a later block to pick up.
 */
#include "hosted/jaggle/JaggleProcessor.h"
#include "engine/DecimalText.h"

#include "engine/PatchFiles.h"
#include "hosted/jaggle/JaggleEditor.h"
#include "hosting/ParameterStateRestore.h"
#include "hosting/ParameterTreeGuard.h"
#include "hosting/FiniteParameterValues.h"
#include "modules/spectral/SampleFileLoading.h"

#include <cmath>

namespace brvl_jaggle
{
namespace
{
std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id, const char* name,
                                                       juce::NormalisableRange<float> range, float def,
                                                       juce::AudioParameterFloatAttributes attributes = {})
{
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value.
    return brimvale::plugins::makeLeadingNumberFloat (juce::ParameterID { id, 0 }, name, range, def, attributes);
}
} // namespace

const juce::StringArray& modeNames()
{
    // The order is the contract: an entry's index is the mode number that renderOscillator
    // switches on. 0 to 2 are synthesised, and 3, 4 and 5 play the sample, with roots of 8.176,
    // 261.63 and 8372 Hz. Moving an entry would change which sound its name selects.
    static const juce::StringArray names { "Subtractive Saw",  "Additive Saw (64)", "Sine Wave",
                                           "Sample (Root C0)", "Sample (Root C5)",  "Sample (Root C10)" };
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("attack", "Attack", { 0.0f, 5.0f }, 0.01f));
    layout.add (floatParam ("decay", "Decay", { 0.0f, 5.0f }, 0.2f));
    layout.add (floatParam ("sustain", "Sustain", { 0.0f, 1.0f }, 0.8f));
    layout.add (floatParam ("release", "Release", { 0.0f, 5.0f }, 0.4f));
    layout.add (floatParam ("fmAmount", "FM Amt", { 0.0f, 10.0f }, 0.0f));
    // A skew below 1 gives the low ratios more of the slider: its middle is 0.001 + 9.999 x 0.5^(1
    // / 0.35), about 1.38 rather than 5.
    layout.add (floatParam ("fmRatio", "FM Ratio", { 0.001f, 10.0f, 0.0001f, 0.35f }, 2.0f));
    layout.add (floatParam ("masterVol", "Volume", { 0.0f, 1.0f }, 0.3f));
    layout.add (floatParam ("transpose", "Transpose", { -7.0f, 7.0f }, 0.0f));
    layout.add (floatParam ("glideTime", "Glide (ms)", { 1.0f, 10000.0f, 0.1f }, 100.0f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 0 }, "Mode", modeNames(), 2));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "fold", 0 }, "Wavefold", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "srMode", 0 }, "SR Mode", false));
    // JUCE's own text of the limit, "22050.0000000", has to be set so small
    // to fit the editor's 50-pixel value box that it cannot be read; a whole
    // number of hertz reads, and is all the limit's value box needs.
    layout.add (floatParam ("nyquistLimit", "Nyquist Limit", { 100.0f, 22050.0f, 0.0f, 0.5f }, 22050.0f,
                            juce::AudioParameterFloatAttributes().withStringFromValueFunction (brimvale::plainValueText)));
    // With a skew of 0.5 the slider's middle is 1 + 23 x 0.25 = 6.75 bits. The default of 24 turns
    // the reduction off, since renderChain quantises only below 24.
    layout.add (floatParam ("bitDepth", "Bit Depth", { 1.0f, 24.0f, 0.0f, 0.5f }, 24.0f));
    return layout;
}

//==============================================================================
void JaggleVoice::setCurrentPlaybackSampleRate (double rate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (rate);
    // A rate of 0 or less leaves the voice's last usable rate in place, which matters because
    // rendering divides by it.
    if (rate > 0.0)
    {
        voiceSampleRate = rate;
        envelope.setSampleRate (rate);
        transposeGlide.setCurrentAndTargetValue (0.0f);
    }
}

void JaggleVoice::startNote (int, float newVelocity, juce::SynthesiserSound*, int)
{
    const auto& b = owner.getBlockSettings();
    velocity = newVelocity;
    // Zeroed phases, hold counter and sample position make each note start alike: the first held
    // value is rendered at once and the sample plays from its first frame.
    osc.clear();
    envelope.setParameters ({ b.attack, b.decay, b.sustain, b.release });
    // The level is kept: a stolen voice attacks from where it was.
    envelope.noteOn();
    // Whole samples, rounded down: 1 ms at 44100 Hz is 44.1, so 44 steps. The glide time is read
    // only here, so a change to it reaches a voice at its next note.
    glideSteps = (int) std::floor ((double) b.glideMs * 0.001 * voiceSampleRate);
    transposeGlide.reset (glideSteps);
    // Jumps to the present transpose, so a note starts at its own pitch; only changes made while
    // it sounds will glide. It follows reset, which sets the ramp length those later changes use.
    transposeGlide.setCurrentAndTargetValue (b.transpose);
}

void JaggleVoice::stopNote (float, bool allowTailOff)
{
    envelope.noteOff();
    // With a tail the note stays assigned, and renderNextBlock frees the voice once the release
    // has run out. Without one the voice is free immediately.
    if (! allowTailOff)
        clearCurrentNote();
}

void JaggleVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;
    const auto& b = owner.getBlockSettings();
    const auto& sample = owner.getSampleView();
    // Equal temperament from A4: note 69 gives 440 Hz, note 57 gives 440 x 2^-1 = 220 Hz.
    const float note = (float) (440.0 * std::pow (2.0, (getCurrentlyPlayingNote() - 69) / 12.0));
    // Set once per block; an unchanged target does not restart a ramp already under way.
    transposeGlide.setTargetValue (b.transpose);
    const int channels = buffer.getNumChannels();
    for (int i = 0; i < numSamples; ++i)
    {
        const float e = envelope.getNextSample();
        // Transpose counts octaves: 1 doubles the frequency and -7 divides it by 128. Gliding the
        // exponent keeps the pitch change even.
        const float f = std::exp2 (transposeGlide.getNextValue()) * note;
        const float x = renderChain<Form::voice> (osc, b.chain, f, voiceSampleRate, sample);
        const float y = e * x * velocity * b.volume;
        for (int c = 0; c < channels; ++c)
            buffer.addSample (c, startSample + i, y);
        // Tested after the sample is mixed, so the envelope's last value is still added. Clearing
        // the note is what makes the voice available again.
        if (! envelope.isActive())
        {
            clearCurrentNote();
            break;
        }
    }
}

//==============================================================================
JaggleAudioProcessor::JaggleAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    // Keeps the parameter's live atomic for reading without a lookup, and its default for when the
    // value is not finite. The default is stored as 0 to 1, so it is converted to the units the
    // atomic holds.
    auto bind = [this] (Raw& raw, const char* id) {
        raw.value = parameters.getRawParameterValue (id);
        if (auto* p = parameters.getParameter (id))
            raw.fallback = p->convertFrom0to1 (p->getDefaultValue());
    };
    bind (attack, "attack");
    bind (decay, "decay");
    bind (sustain, "sustain");
    bind (release, "release");
    bind (fmAmount, "fmAmount");
    bind (fmRatio, "fmRatio");
    bind (masterVol, "masterVol");
    bind (transpose, "transpose");
    bind (glideTime, "glideTime");
    bind (mode, "mode");
    bind (fold, "fold");
    bind (srMode, "srMode");
    bind (nyquistLimit, "nyquistLimit");
    bind (bitDepth, "bitDepth");

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new JaggleVoice (*this));
    synth.addSound (new JaggleSound());
    // Gives the voices valid settings before the first block arrives.
    readBlockSettings();
}

JaggleAudioProcessor::~JaggleAudioProcessor()
{
    // The chooser goes first because its callback uses this object, and the voices go before the
    // samples they read through the view.
    fileChooser.reset();
    synth.clearVoices();
    samples.releaseAll();
}

bool JaggleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void JaggleAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // A zero, negative or non-finite rate keeps the previous one, 44100 at first.
    if (sampleRate > 0.0 && std::isfinite (sampleRate))
        currentRate = sampleRate;
    synth.setCurrentPlaybackSampleRate (currentRate);
    // Has to follow the new rate, because the hold length is worked out from it.
    readBlockSettings();
}

void JaggleAudioProcessor::readBlockSettings() noexcept
{
    auto& c = block.chain;
    c.mode = (int) mode.read();
    c.fmAmount = fmAmount.read();
    c.fmRatio = fmRatio.read();
    c.limit = nyquistLimit.read();
    c.sampleAndHold = srMode.read() > 0.5f;
    c.wavefold = fold.read() > 0.5f;
    c.bits = bitDepth.read();
    // Derived from the bits just read: 8 bits give 2^7 = 128 steps per unit of level.
    c.quantum = quantumFor (c.bits);
    // At 44100 Hz a limit of 1000 gives 44100 / 2000 = 22.05, so each value is held for 22
    // samples.
    c.holdLength = holdLengthFor (currentRate, c.limit);
    block.volume = masterVol.read();
    block.transpose = transpose.read();
    block.glideMs = glideTime.read();
    block.attack = attack.read();
    block.decay = decay.read();
    block.sustain = sustain.read();
    block.release = release.read();
}

void JaggleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    readBlockSettings();
    samples.takeOver();
    // The view is rebuilt only when the hand-off yields a different sample. It is emptied first,
    // so with no usable audio the sample modes output 0 instead of reading through an old pointer.
    if (const auto* current = samples.getCurrent(); current != viewOf)
    {
        viewOf = current;
        view = {};
        if (current != nullptr && current->buffer != nullptr && current->buffer->getNumChannels() > 0)
        {
            view.data = current->buffer->getReadPointer (0);
            view.length = current->buffer->getNumSamples();
            view.sourceRate = current->rate;
        }
    }
    // The voices add to the buffer, so whatever the host left in it would otherwise be heard.
    buffer.clear();
    synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* JaggleAudioProcessor::createEditor() { return new JaggleAudioProcessorEditor (*this); }

//==============================================================================
void JaggleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    brimvale::plugins::saveParameterState (parameters, destData);
}

void JaggleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The root's letter case does not matter, and the tree keeps the tag the
    // state gave it.
    brimvale::plugins::restoreParameterState (parameters, data, sizeInBytes,
                                              brimvale::plugins::LeftOutParameters::keepValue,
                                              brimvale::plugins::RootTagMatch::anyCase);
}

//==============================================================================
std::shared_ptr<juce::AudioBuffer<float>> JaggleAudioProcessor::getSample (double& sourceRate)
{
    samples.collectRetired();
    const auto current = samples.getPending();
    sourceRate = current != nullptr ? current->rate : 44100.0;
    return current != nullptr ? current->buffer : nullptr;
}

bool JaggleAudioProcessor::setSample (std::shared_ptr<juce::AudioBuffer<float>> buffer, double sourceRate)
{
    // Checked before anything is published, so a refused buffer leaves the current sample playing.
    if (buffer == nullptr || buffer->getNumChannels() < 1 || buffer->getNumSamples() < 1)
        return false;
    auto sample = std::make_shared<Sample>();
    sample->buffer = std::move (buffer);
    // A NaN rate fails this comparison too and becomes 44100.
    sample->rate = sourceRate > 0.0 ? sourceRate : 44100.0;
    samples.publish (std::move (sample));
    return true;
}

juce::String JaggleAudioProcessor::loadSample (const juce::File& file)
{
    brimvale::SampleDecodeLimits limits;
    limits.maxSeconds = maxSampleSeconds;
    auto decoded = brimvale::decodeSampleFile (file, limits);
    if (decoded.buffer == nullptr)
        return decoded.error.isNotEmpty() ? decoded.error : juce::String ("The file could not be read.");
    if (decoded.heldNoSamples)
        return "The file holds no sound.";
    auto buffer = std::move (decoded.buffer);
    if (buffer->getNumChannels() > 1)
    {
        // Only the first channel is ever played.
        auto left = std::make_shared<juce::AudioBuffer<float>> (1, buffer->getNumSamples());
        left->copyFrom (0, 0, *buffer, 0, 0, buffer->getNumSamples());
        buffer = std::move (left);
    }
    // A float file may hold magnitudes near the float limit, which overflow
    // the sample modes' sums: no sound holds more than +80 dB over full scale.
    juce::FloatVectorOperations::clip (buffer->getWritePointer (0), buffer->getReadPointer (0), -1.0e4f, 1.0e4f,
                                       buffer->getNumSamples());
    setSample (std::move (buffer), decoded.sampleRate);
    return {};
}

void JaggleAudioProcessor::openSampleChooser()
{
    // Held as a member because launchAsync returns at once and the chooser must outlive the open
    // dialog.
    fileChooser = std::make_unique<juce::FileChooser> ("Select a Wave file...", juce::File(),
                                                       "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3", true);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser) {
                                  const auto file = chooser.getResult();
                                  // A cancelled dialog yields an empty path and ends here without
                                  // a message.
                                  if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
                                      return;
                                  const auto error = loadSample (file);
                                  if (error.isNotEmpty())
                                      juce::AlertWindow::showMessageBoxAsync (
                                          juce::MessageBoxIconType::WarningIcon, "Load Sample",
                                          "Could not load " + file.getFileName() + ". " + error
                                              + " Jaggle keeps its previous sample.");
                              });
}
} // namespace brvl_jaggle
