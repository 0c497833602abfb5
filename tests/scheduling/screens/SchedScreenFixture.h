// The screen tests' helpers over SchedFixture.h: controls found by their names.
#pragma once

#include "SchedFixture.h"

#include "support/ControlLookup.h"
