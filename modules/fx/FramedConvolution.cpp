#include "modules/fx/FramedConvolution.h"

#include <cmath>

namespace brimvale
{
FramedConvolution::FramedConvolution (int headSize, juce::dsp::ConvolutionMessageQueue* queue)
    : engine (queue != nullptr ? std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize }, *queue)
                               : std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { headSize }))
{
}

void FramedConvolution::prepare (double sampleRate)
{
    const juce::ScopedLock sl (lock);
    engine->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    engine->reset();
}

void FramedConvolution::clearBlocks() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (std::begin (inBlock[c]), std::end (inBlock[c]), 0.0f);
        std::fill (std::begin (wetBlock[c]), std::end (wetBlock[c]), 0.0f);
        std::fill (std::begin (dryBlock[c]), std::end (dryBlock[c]), 0.0f);
    }
    position = 0;
}

void FramedConvolution::tryReset() noexcept
{
    const juce::ScopedTryLock sl (lock);
    if (sl.isLocked())
        engine->reset();
}

void FramedConvolution::load (juce::AudioBuffer<float>&& response, double rate)
{
    const juce::ScopedLock sl (lock);
    engine->loadImpulseResponse (std::move (response), rate, juce::dsp::Convolution::Stereo::yes,
                                 juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
}

void FramedConvolution::push (float left, float right, bool convolve, float& dryLeft, float& dryRight, float& wetLeft,
                              float& wetRight) noexcept
{
    const int p = position;
    dryLeft = dryBlock[0][p];
    dryRight = dryBlock[1][p];
    wetLeft = wetBlock[0][p];
    wetRight = wetBlock[1][p];
    inBlock[0][p] = dryBlock[0][p] = left;
    inBlock[1][p] = dryBlock[1][p] = right;
    if (++position < blockSize)
        return;
    position = 0;
    if (! convolve)
    {
        for (auto& channel : wetBlock)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
        return;
    }
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return;
    const float* inputs[2] = { inBlock[0], inBlock[1] };
    float* outputs[2] = { wetBlock[0], wetBlock[1] };
    juce::dsp::AudioBlock<const float> input (inputs, 2, (size_t) blockSize);
    juce::dsp::AudioBlock<float> output (outputs, 2, (size_t) blockSize);
    engine->process (juce::dsp::ProcessContextNonReplacing<float> (input, output));
    // A response gone bad must not lodge in the wet block.
    for (auto& channel : wetBlock)
        for (auto& v : channel)
            if (! std::isfinite (v))
                v = 0.0f;
}

juce::AudioFormatManager& getSoundFileFormats()
{
    static const std::unique_ptr<juce::AudioFormatManager> formats = [] {
        auto f = std::make_unique<juce::AudioFormatManager>();
        f->registerBasicFormats();
#if JUCE_USE_MP3AUDIOFORMAT
        if (f->findFormatForFileExtension ("mp3") == nullptr)
            f->registerFormat (new juce::MP3AudioFormat(), false);
#endif
        return f;
    }();
    return *formats;
}

bool headerFitsData (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    const auto name = reader.getFormatName();
    if (! name.containsIgnoreCase ("wav") && ! name.containsIgnoreCase ("aiff"))
        return true;
    const juce::int64 frameBytes = (juce::int64) std::max (1u, reader.numChannels) * std::max (1u, reader.bitsPerSample / 8);
    return reader.lengthInSamples <= fileBytes / frameBytes;
}
} // namespace brimvale
