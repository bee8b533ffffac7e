#include "TestSupport.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Every test runs with a message manager and a private settings folder.
    juce::ScopedJuceInitialiser_GUI juceInit;
    brimvale::test::useTemporarySettingsFolder();
    return RUN_ALL_TESTS();
}
