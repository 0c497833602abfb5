// The screen tests' helpers over ReportsFixture.h: controls found by their names.
#pragma once

#include "ReportsFixture.h"

#include "support/ControlLookup.h"
