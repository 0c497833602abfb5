// The screen tests' helpers over SettingsFixture.h: controls found by their names.
#pragma once

#include "SettingsFixture.h"

#include "support/ControlLookup.h"
