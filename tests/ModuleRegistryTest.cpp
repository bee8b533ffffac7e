#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

TEST (ModuleRegistry, UnknownTypeGivesEmptyResult)
{
    auto& registry = getModuleRegistry();
    EXPECT_EQ (findModuleType (registry, "osc.doesnotexist"), nullptr);
    EXPECT_EQ (createModule (registry, "osc.doesnotexist"), nullptr);
}
