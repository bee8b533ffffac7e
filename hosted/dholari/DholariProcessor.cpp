/*
 * Turns pad hits and MIDI bols into timed strokes on two drum models and renders them to stereo.
 * Pad hits and notes land in one stroke queue, stamped with an absolute sample time; the sample
 * loop of processBlock fires each stroke when its time comes, and the mix then goes through
 * saturation, widening and output gain. Parameter values reach the audio thread through cached
 * atomics read by read(), which clamps them to the ranges of the spec table. prepareToPlay must
 * have run before a block makes sound, since it builds the oversampler.
 */
#include "hosted/dholari/DholariProcessor.h"

#include "hosted/dholari/DholariEditor.h"
#include "hosting/FiniteParameterValues.h"

#include <cmath>

namespace brvl_dholari
{
namespace
{
// Positions in raw, in the v array of processBlock and in parameterSpecs. The order must match the
// spec table row for row: strikepos is 6 and row 6 is "strikepos". A row moved on one side only
// would make read() fetch and clamp another parameter.
enum Index
{
    tuning,
    tension,
    syahi,
    size,
    damping,
    brightness,
    strikepos,
    hardness,
    pressure,
    bodyres,
    airres,
    sympathetic,
    basscoupling,
    randomness,
    articulation,
    sustain,
    decay,
    velresponse,
    output,
    width
};

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Typed text reads as JUCE reads it (its leading number, 0 for none); one
    // that reads as no finite number keeps the value.
    for (const auto& spec : parameterSpecs())
        layout.add (brimvale::plugins::makeLeadingNumberFloat (
            juce::ParameterID { spec.id, 1 }, spec.name,
            juce::NormalisableRange<float> (spec.minimum, spec.maximum, 0.0001f), spec.defaultValue));
    return layout;
}
} // namespace

// Built once, on the first call, which comes from createParameterLayout in the constructor; later
// calls from the audio thread just return the reference.
const std::array<DholariParameterSpec, numParameters>& parameterSpecs()
{
    static const std::array<DholariParameterSpec, numParameters> specs { {
        { "tuning", "Tuning", -12.0f, 12.0f, 0.0f },
        { "tension", "Tension", 0.0f, 1.0f, 0.25f },
        { "syahi", "Syahi", 0.0f, 1.0f, 0.75f },
        { "size", "Size", 0.6f, 1.6f, 1.0f },
        { "damping", "Damping", 0.0f, 1.0f, 0.4f },
        { "brightness", "Brightness", 0.0f, 1.0f, 0.5f },
        { "strikepos", "Strike Pos", 0.0f, 1.0f, 0.6f },
        { "hardness", "Hardness", 0.0f, 1.0f, 0.5f },
        { "pressure", "Bayan Pressure", 0.0f, 1.0f, 0.0f },
        { "bodyres", "Body Res", 0.0f, 1.0f, 0.5f },
        { "airres", "Air Res", 0.0f, 1.0f, 0.4f },
        { "sympathetic", "Sympathetic", 0.0f, 1.0f, 0.3f },
        { "basscoupling", "Bass Coupling", 0.0f, 1.0f, 0.25f },
        { "randomness", "Randomness", 0.0f, 1.0f, 0.35f },
        { "articulation", "Articulation", 0.3f, 2.0f, 1.0f },
        { "sustain", "Sustain", 0.3f, 2.0f, 1.0f },
        { "decay", "Decay", 0.3f, 2.0f, 1.0f },
        { "velresponse", "Vel Response", 0.2f, 3.0f, 1.0f },
        { "output", "Output", 0.0f, 1.5f, 0.9f },
        { "width", "Width", 0.0f, 1.0f, 0.35f },
    } };
    return specs;
}

DholariAudioProcessor::DholariAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    // The lookup by ID is done once here, so the audio thread loads a value through a pointer. The
    // pointers belong to the parameter tree and last as long as it does.
    for (int i = 0; i < numParameters; ++i)
        raw[(size_t) i] = parameters.getRawParameterValue (parameterSpecs()[(size_t) i].id);
    // With a target of 0, the first prepared block rises from silence to the Output level; after a
    // later prepareToPlay the gain starts at the last target instead.
    outputGain.setCurrentAndTargetValue (0.0f);
}

DholariAudioProcessor::~DholariAudioProcessor() = default;

bool DholariAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* DholariAudioProcessor::createEditor() { return new DholariAudioProcessorEditor (*this); }

float DholariAudioProcessor::read (int index) const noexcept
{
    // A value that is not finite (a state from elsewhere, a typed "nan")
    // plays as the default rather than latching the drums.
    const float v = raw[(size_t) index]->load (std::memory_order_relaxed);
    const auto& spec = parameterSpecs()[(size_t) index];
    return std::isfinite (v) ? juce::jlimit (spec.minimum, spec.maximum, v) : spec.defaultValue;
}

// Exponents above 1 soften middle velocities and those below 1 lift them: 0.5 gives 0.25 at a
// response of 2 and about 0.71 at 0.5. The ends 0 and 1 stay put, as the exponent is at least 0.2.
float DholariAudioProcessor::shapeVelocity (float v) const noexcept
{
    return std::pow (juce::jlimit (0.0f, 1.0f, v), read (velresponse));
}

void DholariAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    bayan.prepare (currentSampleRate, bayanDrum);
    dayan.prepare (currentSampleRate, dayanDrum);
    // At least 1, because saturateInChunks steps by this value and a step of 0 would never end its
    // loop.
    oversamplerBlock = std::max (1, maximumExpectedSamplesPerBlock);
    oversampler = makeSaturationOversampler (oversamplerBlock);
    setLatencySamples ((int) oversampler->getLatencyInSamples());
    outputGain.reset (currentSampleRate, 0.02);
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());
    widener.prepare (currentSampleRate);
    // Waiting strokes hold due times counted on the old counter, so restarting it goes together
    // with emptying the queue.
    sampleCounter = 0;
    pendingStrokes.clear();
    pitchWheelBend = modWheelBend = 0.0f;
}

void DholariAudioProcessor::queuePadHit (int drum, float position, float velocity)
{
    // The scope publishes the slot when it is destroyed at the end of the method, so the reader
    // sees the hit only after its fields are filled in. Both block sizes are 0 when there is no
    // room.
    const auto scope = padHitFifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 < 1)
        return;
    auto& hit = padHits[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    // Any drum number other than dayanDrum counts as the bayan. A position that is not finite
    // becomes 0 and such a velocity becomes 1.
    hit.drum = drum == dayanDrum ? dayanDrum : bayanDrum;
    hit.position = std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;
    hit.velocity = std::isfinite (velocity) ? juce::jlimit (0.05f, 1.0f, velocity) : 1.0f;
}

void DholariAudioProcessor::setSlide (bool isDayan, float semitones) noexcept
{
    (isDayan ? dayanSlide : bayanSlide).store (std::isfinite (semitones) ? semitones : 0.0f);
}

void DholariAudioProcessor::takePadHits() noexcept
{
    const int ready = padHitFifo.getNumReady();
    if (ready <= 0)
        return;
    // The slots are handed back to the writer when this scope ends, so both take calls must finish
    // first. The ready hits may wrap round the array: 5 hits from slot 126 of 128 are read as 2
    // from 126 and 3 from 0.
    const auto scope = padHitFifo.read (ready);
    auto take = [this] (int start, int count) {
        for (int k = 0; k < count; ++k)
        {
            const auto& hit = padHits[(size_t) (start + k)];
            Stroke s;
            s.drum = hit.drum;
            s.position = hit.position;
            s.velocity = shapeVelocity (hit.velocity);
            s.hardness = read (hardness);
            s.durationMs = 5.0f;
            s.brightness = read (brightness);
            // A dayan hit near the rim damps the ringing.
            s.mute = hit.drum == dayanDrum && hit.position > 0.85f ? 0.3f : 0.0f;
            s.decayScale = 1.0f;
            s.bend = 0.0f;
            // Stamped with the start of the current block, so the hit is due at its first sample.
            pendingStrokes.add (s, sampleCounter);
        }
    };
    take (scope.startIndex1, scope.blockSize1);
    take (scope.startIndex2, scope.blockSize2);
}

// Queues the strokes of each bol and keeps the wheel positions. Note-offs fall through without
// effect, and notes outside the numBols keys are skipped.
void DholariAudioProcessor::handleMidi (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn() && message.getVelocity() > 0)
        {
            const int bol = message.getNoteNumber() - firstBolNote;
            if (bol < 0 || bol >= numBols)
                continue;
            const float v = shapeVelocity ((float) message.getVelocity() / 127.0f);
            // One bol may hold several strokes, each with its own delay. The due time is block
            // start plus message offset plus delay, and may lie in a later block.
            for (const auto& s : strokesForBol (bol, v))
                pendingStrokes.add (s, sampleCounter + metadata.samplePosition
                                           + delaySamples (s.delayMs, currentSampleRate));
        }
        else if (message.isPitchWheel())
            pitchWheelBend = 4.0f * (float) (message.getPitchWheelValue() - 8192) / 8192.0f;
        else if (message.isControllerOfType (1))
            modWheelBend = 5.0f * (float) message.getControllerValue() / 127.0f;
    }
}

void DholariAudioProcessor::saturateInChunks (juce::AudioBuffer<float>& buffer, int numSamples, float drive) noexcept
{
    // The oversampler holds room for the block it was prepared for only.
    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
    // Prepared for 512, a block of 1200 samples goes through as 512, 512 and 176, in order, so the
    // filter state of the oversampler runs on across the pieces.
    for (int start = 0; start < numSamples; start += oversamplerBlock)
    {
        const int n = std::min (oversamplerBlock, numSamples - start);
        saturate (*oversampler, whole.getSubBlock ((size_t) start, (size_t) n), drive);
    }
}

void DholariAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    // Cleared before the early return, so a block that cannot be rendered comes out silent.
    if (! buffer.hasBeenCleared())
        buffer.clear();
    if (oversampler == nullptr || buffer.getNumChannels() < 2 || n <= 0)
        return;

    // Each parameter is read once, so the whole block plays with one set of values.
    float v[numParameters];
    for (int i = 0; i < numParameters; ++i)
        v[i] = read (i);
    outputGain.setTargetValue (v[output]);
    bayan.setParameters (v[tuning], v[syahi], v[size], v[damping], v[brightness], v[sustain], v[decay]);
    dayan.setParameters (v[tuning], v[syahi], v[size], v[damping], v[brightness], v[sustain], v[decay]);

    // Both calls fill the queue before the sample loop, or strokes due in this block would miss
    // their sample. handleMidi must also precede the bend targets, which use the wheel values it
    // stores; the last wheel message of a block therefore holds for all of it.
    takePadHits();
    handleMidi (midi);
    // Pressure adds up to 5 on top of both wheels and the slide. The dayan follows its own slide
    // only.
    bayan.bendTarget = 5.0f * v[pressure] + pitchWheelBend + modWheelBend + bayanSlide.load (std::memory_order_relaxed);
    dayan.bendTarget = dayanSlide.load (std::memory_order_relaxed);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const float s = 0.03f * v[sympathetic];
    bool struckBayan = false, struckDayan = false;
    for (int i = 0; i < n; ++i)
    {
        pendingStrokes.fireDue (sampleCounter + i, [&] (Stroke stroke) {
            stroke.position = blendedPosition (stroke.position, v[strikepos]);
            auto& drum = stroke.drum == bayanDrum ? bayan : dayan;
            // Brightness is passed as an offset from its middle: 0.5 gives 0, 0 gives -0.5.
            drum.strike (stroke, v[brightness] - 0.5f, v[articulation], random, v[randomness]);
            (stroke.drum == bayanDrum ? struckBayan : struckDayan) = true;
        });
        // Coefficients are refreshed every 17 samples rather than at each one. Since i restarts at
        // 0, the first sample of a block also picks up the parameters and bend targets just set.
        if (i % 17 == 0)
        {
            bayan.updateCoefficients();
            dayan.updateCoefficients();
        }
        // Both drums hear the level left by the previous sample, so neither depends on which runs
        // first. Sympathetic 0.3 gives s = 0.009; Bass Coupling 0.25 adds 0.01 for the dayan
        // alone, making 0.019.
        const float b = bayan.process (s * sympatheticLevel, v[tension], v[bodyres], v[airres], random);
        const float d = dayan.process ((s + 0.04f * v[basscoupling]) * sympatheticLevel, v[tension], v[bodyres],
                                       v[airres], random);
        // Moves 5% of the way to the drums' mean at each sample, a low-pass that keeps fast
        // changes out of the coupling.
        sympatheticLevel += ((b + d) * 0.5f - sympatheticLevel) * 0.05f;
        left[i] = 0.9f * b + 0.35f * d;
        right[i] = 0.35f * b + 0.9f * d;
    }

    // Drive runs from 1 to 3.5; Hardness 0.5 gives 2.25.
    saturateInChunks (buffer, n, 1.0f + 2.5f * v[hardness]);

    for (int i = 0; i < n; ++i)
    {
        widener.process (left[i], right[i], v[width]);
        const float g = outputGain.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }

    // Advanced after the loop, as the strokes were fired at sampleCounter + i; strokes still
    // waiting keep their absolute times.
    sampleCounter += n;
    // The pads' rings fade over about 0.3 s whatever the block size.
    const float fade = std::pow (0.85f, (float) n / 512.0f);
    // A struck drum restarts from fade, not from 1. A block of 512 samples multiplies by 0.85 and
    // one of 1024 by 0.7225, the same as two of 512.
    bayanHitLevel.store (struckBayan ? fade : bayanHitLevel.load() * fade);
    dayanHitLevel.store (struckDayan ? fade : dayanHitLevel.load() * fade);
}
} // namespace brvl_dholari
