#pragma once

// What the test programs parse in advance: the shared set and GoogleTest.

#include "SharedHeaders.h"

#include <gtest/gtest.h>
