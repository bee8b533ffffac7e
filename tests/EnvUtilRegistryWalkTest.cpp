// Every registered type, at three rates, on silence, an impulse and noise:
// finite and bounded output, and extra state that survives a round trip.

#include "EnvUtilTestRig.h"
#include "RegistryTypeCases.h"

namespace
{
// One instance per registered type, so that the runner spreads them.
using brimvale::test::registeredTypeIds;
using brimvale::test::typeTestName;

// The painting test loops over the registry and would pass on an empty one without checking
// anything, so emptiness has to fail here.
TEST (RegistryWalk, HoldsTypes) { ASSERT_FALSE (getModuleRegistry().empty()); }

// The parameter is only the type id; the test looks the entry up in the registry again, and an id
// that is not found stops it before the entry is used.
class RegistryWalkType : public ::testing::TestWithParam<juce::String>
{
};

TEST_P (RegistryWalkType, FiniteBoundedAndStateRoundTrips)
{
    const auto& registry = getModuleRegistry();
    const auto* found = findModuleType (registry, GetParam());
    ASSERT_NE (found, nullptr) << GetParam();
    const auto& entry = *found;
    EXPECT_EQ (validateModuleInfo (entry.info), "");
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Signal 0 is silence, 1 an impulse at sample 0 and 2 noise. Each combination of rate and
        // signal gets a newly created module, so nothing left over from one run can hide or cause
        // a failure in the next.
        for (int signal = 0; signal < 3; ++signal)
        {
            auto module = createModule (registry, entry.info.id);
            ASSERT_NE (module, nullptr) << entry.info.id;
            module->prepare (rate);
            std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) module->getNumOutputFrames());
            for (int i = 0; i < entry.info.getNumInputs() && i < maxConnectedInputs; ++i)
                module->inputConnected[i] = true;
            // A type with any non-zero voice mode is run both ways below: through process and then
            // through processVoice for voices 0 and 1, which hold notes 60 and 67.
            const bool voiced = module->getVoiceMode() != 0;
            if (voiced)
                for (int v = 0; v < 2; ++v)
                {
                    module->noteOn (v, 60 + v * 7, false);
                    module->setVelocity (v, 0.8f);
                }

            // The fixed seed gives the same noise on every run, so a reported sample index can be
            // reproduced.
            juce::Random noise (42);
            for (int i = 0; i < 2048; ++i)
            {
                // Blocks are 256 samples long: beginBlock comes before samples 0, 256 and so on up
                // to 1792, eight times in 2048 samples.
                if (i % 256 == 0)
                    module->beginBlock();
                const float x = signal == 0 ? 0.0f : signal == 1 ? (i == 0 ? 1.0f : 0.0f) : noise.nextFloat() * 2.0f - 1.0f;
                // Right is the negative of left, so on the impulse and the noise the two channels
                // carry different values.
                for (auto& f : in)
                    f = { x, -x };
                // Only voice 0 is released halfway; voice 1 stays held, so the second half covers
                // a released and a held voice side by side.
                if (i == 1024 && voiced)
                    module->noteOff (0);
                module->process (in.data(), out.data());
                for (auto& f : out)
                    ASSERT_TRUE (std::isfinite (f.left) && std::isfinite (f.right) && std::abs (f.left) < 1000.0f
                                 && std::abs (f.right) < 1000.0f)
                        << entry.info.id << " at " << rate << ", signal " << signal << ", sample " << i;
                if (voiced)
                    for (int v = 0; v < 2; ++v)
                    {
                        // The voices write into the same out frames as process, which is why each
                        // call's output is checked before the next call.
                        module->processVoice (v, in.data(), out.data());
                        for (auto& f : out)
                            ASSERT_TRUE (std::isfinite (f.left) && std::isfinite (f.right) && std::abs (f.left) < 1000.0f)
                                << entry.info.id << " voice " << v << " at " << rate << ", sample " << i;
                    }
            }

            // The state is taken after the run, and the copy is neither prepared nor played before
            // restoring, so the state alone must be enough to save the same again.
            const auto state = module->saveExtraState();
            auto copy = createModule (registry, entry.info.id);
            copy->restoreExtraState (state);
            EXPECT_EQ (copy->saveExtraState(), state) << entry.info.id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (RegistryWalk, RegistryWalkType, ::testing::ValuesIn (registeredTypeIds()), typeTestName);
} // namespace

namespace
{
// Every card's extra content paints at its card size, at degenerate sizes, and
// still paints (its background only) once its module is gone.
TEST (RegistryWalk, ExtraContentPaintsAndOutlivesItsModule)
{
    const auto& registry = getModuleRegistry();
    for (const auto& entry : registry)
    {
        auto module = createModule (registry, entry.info.id);
        module->prepare (48000.0);
        std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) module->getNumOutputFrames());
        module->beginBlock();
        for (int i = 0; i < 512; ++i)
        {
            for (auto& f : in)
                f = { (float) std::sin (i * 0.05), 0.0f };
            module->process (in.data(), out.data());
        }

        auto view = module->createExtraContentComponent();
        if (view == nullptr)
            continue;
        // The minimum of 1 for the height matters because a juce::Image needs a non-empty size.
        const int width = juce::jmax (250, module->getExtraContentWidth());
        const int height = juce::jmax (1, module->getExtraContentHeight());
        for (auto size : { juce::Point<int> (width, height), juce::Point<int> (5, 5), juce::Point<int> (1, 1) })
        {
            view->setSize (size.x, size.y);
            juce::Image image (juce::Image::ARGB, size.x, size.y, true);
            juce::Graphics g (image);
            view->paintEntireComponent (g, false);
        }
        // The view must outlive the module here, so the module goes first. The loop left the view
        // at 1 by 1, so setting the card size is a real change and its resize code also runs
        // without the module.
        module.reset();
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        // A view that still reads its module fails here in the sanitizer build.
        view->setSize (width, height);
        view->paintEntireComponent (g, false);
    }
}
} // namespace
