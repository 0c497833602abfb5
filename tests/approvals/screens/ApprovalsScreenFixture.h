// The screen tests' helpers over ApprovalsFixture.h: controls found by their names.
#pragma once

#include "ApprovalsFixture.h"

#include "support/ControlLookup.h"

// Clicks the department's node in the named tree.
void ClickDepartment(QWidget* form, const char* tree, const QString& code);
