// Feeds arbitrary bytes to the multi-sample player's restore, the way a patch
// hands it its state text and packed sample: the text up to the first zero
// byte, the rest as the packed buffer's samples. A finding is a crash, a
// sanitizer report, a hang or runaway memory.

#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "modules/physical/MultiSampleModule.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto* zero = static_cast<const uint8_t*> (std::memchr (data, 0, size));
    const size_t textSize = zero != nullptr ? (size_t) (zero - data) : size;
    const auto text = textFromUntrustedBytes (data, textSize);

    const size_t rest = size - textSize - (zero != nullptr ? 1 : 0);
    const int frames = (int) juce::jmin<size_t> (rest / (2 * sizeof (float)), 1 << 16);
    std::shared_ptr<juce::AudioBuffer<float>> packed;
    if (frames > 0)
    {
        packed = std::make_shared<juce::AudioBuffer<float>> (2, frames);
        const auto* samples = data + textSize + 1;
        for (int c = 0; c < 2; ++c)
            std::memcpy (packed->getWritePointer (c), samples + (size_t) c * frames * sizeof (float), (size_t) frames * sizeof (float));
    }

    auto module = createModule (getModuleRegistry(), "osc.multisample");
    auto* multi = dynamic_cast<brimvale::physical::MultiSampleModule*> (module.get());
    if (multi == nullptr)
        return 0;
    multi->prepare (48000.0);
    if ((data[0] & 1) != 0)
    {
        multi->restoreExtraState (text);
        multi->setEmbeddedSample (packed, 48000.0);
    }
    else
    {
        multi->setEmbeddedSample (packed, 48000.0);
        multi->restoreExtraState (text);
    }
    multi->setParameter ("playing", 1.0f);
    multi->beginBlock();
    StereoFrame out;
    for (int i = 0; i < 64; ++i)
        multi->process (nullptr, &out);
    (void) multi->saveExtraState();
    (void) multi->getEmbeddedSample (nullptr);
    return 0;
}
