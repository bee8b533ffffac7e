/*
 * Runs the browser tests with JUCE started, settings in a temporary folder and the tuning library
 * path naming a file there.
 */
#include "TestSupport.h"
#include "engine/Microtuning.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto settingsFolder = brimvale::test::useTemporarySettingsFolder();
    setMtsLibraryPath (settingsFolder.getChildFile ("no-tuning-library.so").getFullPathName());
    return RUN_ALL_TESTS();
}
