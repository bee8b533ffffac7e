#include "TestSupport.h"
#include "VirtualDisplay.h"
#include "engine/Microtuning.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Some engine tests open a window or leave an alert posted: under a
    // virtual display either must behave as the editor tests' windows do.
    brimvale::test::prepareVirtualDisplay();
    // Every test runs with a message manager and a private settings folder, and
    // never binds a tuning library that happens to be installed on the machine.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto settingsFolder = brimvale::test::useTemporarySettingsFolder();
    setMtsLibraryPath (settingsFolder.getChildFile ("no-tuning-library.so").getFullPathName());
    return RUN_ALL_TESTS();
}
