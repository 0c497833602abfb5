// The screen tests' helpers over ContractsFixture.h: controls found by their names.
#pragma once

#include "ContractsFixture.h"

#include "support/ControlLookup.h"
