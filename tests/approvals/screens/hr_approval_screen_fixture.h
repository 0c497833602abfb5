// The screen tests' helpers over hr_approval_fixture.h: controls found by their names.
#pragma once

#include "hr_approval_fixture.h"

#include "support/ControlLookup.h"

